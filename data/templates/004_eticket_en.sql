-- Template 004: e-ticket itinerary receipt in English, one page per passenger.
-- Per ticket: a ticket card, one table row per flight coupon (between the coupon markers),
-- then the fare, taxes, payment, endorsements and fare calculation.
INSERT INTO Template (sno, name, lang, kind, ext, nolist, font_size, bands, header, detail, ticket_header, ticket, ticket_footer, hotel, car, footer) VALUES (
'004', 'E-Ticket Itinerary (English)', 'e', '2', 'HTML', 0, '10', 'header,ticket,footer',
-- header
'<style type="text/css">
.wf{font-size:10pt;font-family:"Noto Sans CJK TC","Noto Sans TC","Microsoft JhengHei","PingFang TC","Helvetica Neue",Arial,sans-serif;color:#1e2b2a;width:182mm;margin:0 auto;padding:0;text-align:left;line-height:1.42;-webkit-print-color-adjust:exact;print-color-adjust:exact;}
@page{size:A4 portrait;margin:12mm 12mm 14mm 12mm;}
.wf table{border-collapse:collapse;border-spacing:0;width:100%;font-size:inherit;}
.wf td{vertical-align:top;text-align:left;padding:0;}
.wf table,.wf td,.wf div{font-family:inherit;}
.wf tr{page-break-inside:avoid;break-inside:avoid;}
.wf b{font-weight:700;}
.wf img[src="file:///"]{display:none;}
.wf .mono{font-family:"Noto Sans Mono CJK TC","MingLiU","細明體","Courier New",monospace;}
.wf .lb{display:block;color:#667c79;font-size:.74em;letter-spacing:.03em;line-height:1.35;}
.wf .il{color:#667c79;font-size:.8em;margin-right:1.2mm;}
.wf .sub{font-size:.82em;color:#4f6360;}
.wf .sep{color:#b5c8c4;padding:0 1.6mm;}
.wf .pill{display:inline-block;margin-left:2.5mm;padding:0 1.8mm;border:.25mm solid #0f766e;border-radius:1mm;color:#0f766e;font-size:.78em;line-height:1.5;vertical-align:middle;}
.wf .pill:empty{display:none;}
.wf .amber{color:#b45309;}
.wf-card{margin-top:3.2mm;}
.wf-seg>tbody>tr{page-break-inside:auto;break-inside:auto;}
.wf-seg tr.bar{page-break-after:avoid;break-after:avoid;}
.wf-route{page-break-inside:avoid;break-inside:avoid;}
.wf-cpn tr.th,.wf-amt tr.h,.wf-cond tr.h{page-break-after:avoid;break-after:avoid;}
.wf-box>tbody>tr{page-break-inside:auto;break-inside:auto;}
.wf-mast td{vertical-align:middle;padding-bottom:2.6mm;border-bottom:.7mm solid #0f766e;}
.wf-mast td.logo{width:64mm;}
.wf-mast td.logo img{display:block;height:19mm;width:auto;}
.wf-mast td.agency{text-align:right;font-size:.8em;color:#445653;line-height:1.55;}
.wf-mast .agn{font-size:1.5em;font-weight:700;color:#134e4a;letter-spacing:.05em;line-height:1.3;}
.wf-mast .agn-e{font-size:.98em;font-weight:700;color:#0f766e;letter-spacing:.03em;}
.wf-title td{vertical-align:bottom;padding:4.2mm 0 3mm 0;}
.wf-title .t1{font-size:1.95em;font-weight:700;color:#134e4a;letter-spacing:.14em;line-height:1.2;}
.wf-title .t2{font-size:.78em;font-weight:700;color:#0f766e;letter-spacing:.38em;}
.wf-title td.ref{text-align:right;}
.wf-title .pnr{font-family:"Noto Sans Mono CJK TC","Courier New",monospace;font-size:1.95em;font-weight:700;color:#134e4a;letter-spacing:.1em;line-height:1.15;}
.wf-info{border:.3mm solid #cfe2de;}
.wf-info td{padding:1.7mm 3mm;border-bottom:.2mm solid #e2eeeb;font-size:.95em;}
.wf-info td.k{width:36mm;background:#eef7f5;color:#2f5d57;font-size:.84em;}
.wf-info td.k span{display:block;font-size:.82em;color:#6e8a86;letter-spacing:.04em;}
.wf-info td.v{font-weight:700;color:#1e2b2a;}
.wf-info td.mono{font-weight:400;}
.wf-seg{border:.3mm solid #cfe2de;}
.wf-seg tr.bar td{background:#eef7f5;border-bottom:.3mm solid #cfe2de;padding:1.8mm 3mm;vertical-align:middle;}
.wf-seg tr.bar td.r{text-align:right;}
.wf-seg .no{display:inline-block;min-width:7mm;color:#0f766e;font-weight:700;font-size:.85em;}
.wf-seg .tag{display:inline-block;margin-right:2.5mm;padding:0 1.6mm;border:.25mm solid #0f766e;color:#0f766e;background:#ffffff;border-radius:1mm;font-size:.78em;font-weight:700;letter-spacing:.08em;line-height:1.5;vertical-align:middle;}
.wf-seg .dt{font-size:1.12em;font-weight:700;color:#134e4a;}
.wf-seg .wd{color:#2f5d57;margin-left:2mm;}
.wf-seg .al{font-weight:700;color:#134e4a;}
.wf-seg .fl{font-family:"Noto Sans Mono CJK TC","Courier New",monospace;font-weight:700;letter-spacing:.04em;margin-left:2mm;color:#134e4a;}
.wf-route td{padding:2.6mm 3mm 2.2mm 3mm;}
.wf-route td.pt{width:39%;}
.wf-route td.pt-r{text-align:right;}
.wf-route .tm{font-size:1.8em;font-weight:700;color:#134e4a;line-height:1.15;}
.wf-route .ind{font-size:.48em;font-weight:700;color:#b45309;margin-left:1mm;vertical-align:super;}
.wf-route .cy{font-size:1.04em;line-height:1.35;}
.wf-route .cy b{color:#0f766e;letter-spacing:.06em;margin-right:1.2mm;}
.wf-route .ap{font-size:.8em;color:#4f6360;line-height:1.35;}
.wf-route .term{font-size:.8em;color:#4f6360;}
.wf-route .arr{font-size:.8em;color:#b45309;}
.wf-route td.mid{width:22%;text-align:center;vertical-align:middle;font-size:.8em;color:#4f6360;padding-left:0;padding-right:0;}
.wf-route .line{height:0;border-top:.35mm solid #8dbdb5;margin:1.3mm 1mm;font-size:0;line-height:0;}
.wf-facts{table-layout:fixed;}
.wf-facts td{padding:1.5mm 3mm 1.6mm 3mm;border-top:.2mm solid #e2eeeb;font-size:.9em;}
.wf-facts td.opts{padding:0;border:0;}
.wf .opt{padding:1.3mm 3mm 1.4mm 3mm;border-top:.2mm solid #e2eeeb;font-size:.86em;color:#2f403e;}
.wf .opt:empty{display:none;}
.wf .opt[data-label]::before{content:attr(data-label);color:#667c79;font-size:.86em;margin-right:2mm;}
.wf .ssrs{margin-left:1.5mm;color:#0f766e;font-size:.85em;}
.wf .ssr:empty + .ssrs{display:none;}
.wf-box{margin-top:3.2mm;border:.3mm solid #cfe2de;}
.wf-box td{padding:1.8mm 3mm;font-size:.9em;}
.wf-box td.k{width:36mm;background:#eef7f5;color:#2f5d57;font-size:.84em;}
.wf-box td.k span{display:block;font-size:.82em;color:#6e8a86;letter-spacing:.04em;}
.wf-box table{width:auto;}
.wf-box table td{padding:.3mm 3mm .3mm 0;border:0;font-size:1em;white-space:nowrap;}
.wf-box table td:last-child{white-space:normal;}
.wf-notice{orphans:3;widows:2;margin-top:3.2mm;padding:2.2mm 3mm;border-left:.9mm solid #c8a24a;background:#fbf7ec;font-size:.82em;color:#4a4535;line-height:1.55;}
.wf-notice .h{display:inline-block;width:100%;font-weight:700;color:#7a5c12;margin-bottom:.6mm;letter-spacing:.05em;}
.wf-sign{margin-top:3.2mm;border-top:.3mm solid #0f766e;}
.wf-sign td{padding-top:1.6mm;font-size:.78em;color:#5b6e6b;}
.wf-sign td.r{text-align:right;width:58mm;white-space:nowrap;}
.wf-route .tl:empty{display:none;}
.wf-route .tl::before{content:"Terminal ";}
.wf .sub:empty{display:none;}
.wf .sub[data-label]::before{content:attr(data-label);color:#7d918e;margin-right:1.2mm;}
.wf .code{color:#0f766e;letter-spacing:.05em;}
.wf-cpnbox{margin-top:2mm;}
.wf-cpn{table-layout:fixed;border:.3mm solid #cfe2de;}
.wf-cpn tr.th td{background:#eef7f5;color:#2f5d57;font-size:.74em;letter-spacing:.03em;padding:1.3mm 1.6mm;border-bottom:.3mm solid #cfe2de;}
.wf-cpn tr.cp td{padding:1.8mm 1.6mm;border-bottom:.2mm solid #e2eeeb;font-size:.86em;line-height:1.35;}
.wf-cpn td.c-no{width:4.5%;text-align:center;}
.wf-cpn tr.cp td.c-no{font-weight:700;color:#0f766e;}
.wf-cpn td.c-dt{width:10%;}
.wf-cpn td.c-fl{width:17%;}
.wf-cpn td.c-pt{width:15%;}
.wf-cpn td.c-cl{width:12%;}
.wf-cpn td.c-bg{width:11%;}
.wf-cpn td.c-st{width:10%;}
.wf-cpn td.c-es{width:5.5%;text-align:center;}
.wf-cpn tr.cp td.c-es{font-weight:700;color:#0f766e;}
.wf-cpn tr.note td{padding:1.4mm 2mm;font-size:.72em;color:#667c79;background:#fafcfc;}
.wf-fare{margin-top:2.4mm;}
.wf-fare td.fl{width:50%;padding-right:1.6mm;}
.wf-fare td.fr{width:50%;padding-left:1.6mm;}
.wf-amt{border:.3mm solid #cfe2de;}
.wf-amt td{padding:1.2mm 3mm;border-bottom:.2mm solid #e2eeeb;font-size:.88em;}
.wf-amt tr.h td{background:#eef7f5;color:#2f5d57;font-size:.76em;letter-spacing:.05em;font-weight:700;}
.wf-amt td.k{color:#4f6360;width:30mm;}
.wf-amt td.a{text-align:right;font-family:"Noto Sans Mono CJK TC","Courier New",monospace;}
.wf-amt tr.tot td{font-weight:700;color:#134e4a;font-size:1em;border-top:.4mm solid #0f766e;}
.wf-cond{border:.3mm solid #cfe2de;}
.wf-cond td{padding:1.4mm 3mm;font-size:.86em;border-bottom:.2mm solid #e2eeeb;}
.wf-cond tr.h td{background:#eef7f5;color:#2f5d57;font-size:.76em;letter-spacing:.05em;font-weight:700;}
.wf-cond .fc{font-size:.9em;word-break:break-all;line-height:1.45;}
.wf-tnote{margin-top:2.2mm;font-size:.74em;color:#667c79;}
.wf .kv:empty{display:none;}
.wf .kv[data-label]::before{content:attr(data-label);display:block;color:#667c79;font-size:.82em;letter-spacing:.03em;line-height:1.35;}
</style>
<div class="wf" lang="en">
<table class="wf-mast"><tr>
<td class="logo">@LOGO</td>
<td class="agency">
<!--AGN_begin//--><div class="agn">@COMPANY_E</div><div class="agn-e" lang="zh-Hant">@COMPANY_C</div><!--AGN_end//-->
<!--AGD_begin//--><div>@ADDRESS_E</div><!--AGD_end//-->
<!--AGT_begin//--><div>Tel <b>@PHONE</b><span class="sep">|</span>Fax <b>@FAX</b></div><div>Mobile <b>@MOBILE</b><span class="sep">|</span><b>@MAIL</b></div><!--AGT_end//-->
</td>
</tr></table>
<table class="wf-title"><tr>
<td><div class="t1">E-Ticket Receipt</div><div class="t2">ELECTRONIC TICKET ITINERARY</div></td>
<td class="ref"><span class="lb">BOOKING REFERENCE</span><div class="pnr">@PNR</div></td>
</tr></table>
<table class="wf-info">
<tr><td class="k">Passenger</td><td class="v mono">@NAME_E</td></tr>
<tr><td class="k">Airline references</td><td class="v">@AIRPNRALL</td></tr>
<tr><td class="k">Date</td><td class="v">@DATE_E</td></tr>
</table>
</div>',
-- detail
'',
-- ticket_header
'<div class="wf wf-card" lang="en">
<table class="wf-seg">
<tr class="bar">
<td><span class="tag">E-TICKET</span><span class="dt mono">@TKNum</span></td>
<td class="r"><span class="il">Issued by</span><span class="al">@TKVnd_E</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-facts">
<tr>
<td colspan="2"><span class="lb">Passenger</span><b>@TKPName</b></td>
<td><span class="lb">Date of issue</span>@TKIssueDate</td>
<td><span class="lb">Booking reference</span><b>@PNR</b></td>
</tr>
<tr>
<!--FOID_begin//--><td><div class="kv" data-label="Identification (FOID)">@FOID</div></td><!--FOID_end//-->
<!--MMN_begin//--><td><div class="kv" data-label="Frequent flyer">@CARD</div></td><!--MMN_end//-->
<!--ORT_begin//--><td><div class="kv" data-label="Issued in exchange for">@ORTKNum</div></td><!--ORT_end//-->
<!--TourCode_begin//--><td><div class="kv" data-label="Tour code">@ITC</div></td><!--TourCode_end//-->
</tr>
</table>
</td></tr>
</table>
</div>',
-- ticket
'<div class="wf wf-cpnbox" lang="en">
<table class="wf-cpn">
<tr class="th"><td class="c-no">Cpn</td><td class="c-dt">Date</td><td class="c-fl">Flight</td><td class="c-pt">Departure</td><td class="c-pt">Arrival</td><td class="c-cl">Class / Fare basis</td><td class="c-bg">Baggage / Validity</td><td class="c-st">Seat / Meal</td><!--ETS_begin//--><td class="c-es">Status</td><!--ETS_end//--></tr>
<!--detail_begin//-->
<tr class="cp">
<td class="c-no">@TCNum</td>
<td class="c-dt"><b>@TCDate_E</b><div class="sub">@W_E</div></td>
<td class="c-fl"><b class="mono">@TCAirV@TCFltNum</b><div class="sub">@TCAIRLINE_E</div><div class="sub">@OPAirV_E</div><div class="sub" data-label="Ref.">@AIRPNR</div><div class="sub">@ACTYPE_E</div><div class="sub" data-label="Flying">@FLYTIME_E</div><!--ARI_begin//--><div class="sub" data-label="Remark">@ARI</div><!--ARI_end//--></td>
<td class="c-pt"><b>@TCTime</b> <b class="code">@TCStC</b><div class="sub">@OCN_E</div><div class="sub" data-label="Terminal">@AIRST</div></td>
<td class="c-pt"><b>@DCTime</b> <b class="code">@TCEdC</b><div class="sub">@DCN_E</div><div class="sub" data-label="Terminal">@AIRDT</div><div class="sub amber" data-label="Arrives">@DCDate_E</div></td>
<td class="c-cl">@TCClass_E<!--CLS_begin//--> <b>@TCCLS</b><!--CLS_end//--><div class="sub mono">@TCFBC</div><div class="sub">@TSStatus_E</div></td>
<td class="c-bg"><b>@TCAlwn</b><div class="sub" data-label="NVB">@TCNVB</div><div class="sub" data-label="NVA">@TCNVA</div></td>
<td class="c-st"><b>@TCSeatCode</b><div class="sub">@TCSeatStatus_E</div><!--Meal_begin//--><div class="sub">@TCMealName_E</div><!--MealStatus_begin//--><div class="sub">@TCMealStatus_E</div><!--MealStatus_end//--><!--Meal_end//--></td>
<!--ETS_begin//--><td class="c-es">@TCStatus</td><!--ETS_end//-->
</tr>
<!--detail_end//-->
<tr class="note"><td colspan="9">Baggage: PC = pieces, K = kilograms. NVB / NVA: not valid before / after this date.<!--ETS_begin//--> Status: O = open for use, A = airport control, C = checked in, L = lifted, F = flown, E = exchanged, R = refunded, V = void.<!--ETS_end//--></td></tr>
</table>
<table class="wf-fare"><tr>
<td class="fl">
<table class="wf-amt">
<tr class="h"><td colspan="2">FARE</td></tr>
<!--FARE_begin//--><tr><td class="k">Fare</td><td class="a"><!--ITFare_begin//--><span>@TBFC</span> @TBF<!--ITFare_end//--></td></tr>
<tr><td class="k">Equivalent fare paid</td><td class="a"><!--ITFare_begin//--><span>@EQVC</span> @EQV<!--ITFare_end//--></td></tr><!--FARE_end//-->
<!--TaxData_begin//--><tr><td class="k">Taxes, fees and charges</td><td class="a">@TaxDataL3</td></tr><!--TaxData_end//-->
<!--TTAC_begin//--><tr class="tot"><td class="k">Total</td><td class="a"><!--ITFare_begin//--><span>@TTAC</span> @TTA<!--ITFare_end//--></td></tr><!--TTAC_end//-->
<!--TTA_begin//--><tr><td class="k">Service fee</td><td class="a">@ServiceFee</td></tr><!--TTA_end//-->
<!--FOP_begin//--><tr><td class="k">Form of payment</td><td class="a"><div><span>@FOPC1</span> <!--ITFare_begin//-->@FOP1<!--ITFare_end//--></div><div><span>@FOPC2</span> <!--ITFare_begin//-->@FOP2<!--ITFare_end//--></div><div><span>@FOPC3</span> <!--ITFare_begin//-->@FOP3<!--ITFare_end//--></div></td></tr><!--FOP_end//-->
</table>
</td>
<td class="fr">
<table class="wf-cond">
<tr class="h"><td>CONDITIONS</td></tr>
<!--ENDO_begin//--><tr><td><span class="lb">Endorsements / restrictions</span><div>@ENDO1</div><div>@ENDO2</div><div>@ENDO3</div></td></tr><!--ENDO_end//-->
<!--FC_begin//--><tr><td><span class="lb">Fare calculation</span><div class="mono fc">@TBFCAL</div></td></tr><!--FC_end//-->
</table>
</td>
</tr></table>
<div class="wf-tnote">This receipt confirms your electronic ticket. Please present it with a valid passport or identity document at check-in. Fare rules, baggage allowance, changes and refunds are subject to the conditions of the issuing airline.</div>
</div>',
-- ticket_footer
'',
-- hotel
'',
-- car
'',
-- footer
'<div class="wf" lang="en">
<!--URI_begin//--><table class="wf-box"><tr><td class="k">Remarks</td><td>@URI</td></tr></table><!--URI_end//-->
<table class="wf-box"><tr><td class="k">Airline airport contacts</td><td>@AIRCON_E</td></tr></table>
<div class="wf-notice"><div class="h">Important information</div>@FOOTER_E</div>
<table class="wf-sign"><tr>
<td><!--AGN_begin//--><b>@COMPANY_E</b><span class="sep">|</span><!--AGN_end//-->Your consultant <b>@TVNDR_E</b><!--AGT_begin//--><br>Tel @PHONE<span class="sep">|</span>@MAIL<!--AGT_end//--></td>
<td class="r">Printed <span>@DATE_E</span> <span>@TIME</span></td>
</tr></table>
</div>'
);
