-- Template 002: itinerary in English.
-- One card per flight, hotel and car; agency header, passengers and booking references on top,
-- remarks, airline contacts and the agency's notes at the bottom.
INSERT INTO Template (sno, name, lang, kind, ext, nolist, font_size, bands, header, detail, ticket_header, ticket, ticket_footer, hotel, car, footer) VALUES (
'002', 'Itinerary (English)', 'e', '1', 'HTML', 0, '10', 'header,detail,hotel,car,footer',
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
<td><div class="t1">Travel Itinerary</div><div class="t2">FLIGHTS · HOTELS · CARS</div></td>
<td class="ref"><span class="lb">BOOKING REFERENCE</span><div class="pnr">@PNR</div></td>
</tr></table>
<table class="wf-info">
<tr><td class="k">Passengers</td><td class="v mono">@NAME_E</td></tr>
<tr><td class="k">Airline references</td><td class="v">@AIRPNRALL</td></tr>
<!--MMN_begin//--><tr><td class="k">Frequent flyer</td><td class="v mono">@CARD</td></tr><!--MMN_end//-->
<tr><td class="k">Date of issue</td><td class="v">@DATE_E</td></tr>
</table>
</div>',
-- detail
'<div class="wf wf-card" lang="en">
<table class="wf-seg">
<tr class="bar">
<td><span class="no">@N</span><span class="dt"><span>@W_E</span> <span>@DATERPT_E</span></span></td>
<td class="r"><span class="al">@AIRLINE_E</span><span class="fl">@ALFLT</span><span class="pill">@STATUS_E</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-route"><tr>
<td class="pt">
<div class="tm">@DEPT</div>
<div class="cy"><b>@OC</b>@OCN_E</div>
<div class="ap">@ORIGIN_E</div>
<div class="term tl">@AIRST</div>
</td>
<td class="mid">
<div>Flying time @FLYTIME_E</div>
<div class="line"></div>
<div>Stops <span>@STOPS</span> <span>@STOPCITY_E</span></div>
</td>
<td class="pt pt-r">
<div class="tm">@ARR<span class="ind">@IND_E</span></div>
<div class="cy"><b>@DC</b>@DCN_E</div>
<div class="ap">@DEST_E</div>
<div class="term tl">@AIRDT</div>
<div class="arr">Arrives <span>@AW_E</span> <span>@DATEARR_E</span></div>
</td>
</tr></table>
<table class="wf-facts">
<tr>
<td><span class="lb">Class</span>@CLASS_E<!--CLS_begin//--> <b>@CLS</b><!--CLS_end//--></td>
<td><span class="lb">Aircraft</span>@ACTYPE_E</td>
<td><span class="lb">Meal service</span>@FLTMEAL_E</td>
<td><span class="lb">Airline reference</span><b>@AIRPNR</b></td>
</tr>
<tr>
<td colspan="2"><span class="lb">Seats</span>@SEAT_E</td>
<!--Meal_begin//--><td><span class="lb">Special meal</span>@MEAL_E</td><!--Meal_end//-->
<!--SSR_begin//--><td><span class="lb">Special service</span><span class="ssr">@SSR_E</span><!--SSRS_begin//--><span class="ssrs">(confirmed)</span><!--SSRS_end//--></td><!--SSR_end//-->
</tr>
<tr><td colspan="4" class="opts"><div class="opt">@OPAirV_E</div><!--ARI_begin//--><div class="opt" data-label="Remark">@ARI</div><!--ARI_end//--></td></tr>
</table>
</td></tr>
</table>
</div>',
-- ticket_header
'',
-- ticket
'',
-- ticket_footer
'',
-- hotel
'<div class="wf wf-card" lang="en">
<table class="wf-seg">
<tr class="bar">
<td><span class="tag">HOTEL</span><span class="dt"><span>@A-W_E</span> <span>@A-IN-DD</span> <span>@A-IN-MM_E</span></span><span class="wd">to <span>@A-OUT-DD</span> <span>@A-OUT-MM_E</span></span></td>
<td class="r"><span class="al">@A-CTY_E</span><span class="pill">@A-STT_E</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-route"><tr><td>
<div class="cy"><b>@A-NME</b></div>
<div class="ap">@A-WDA</div>
</td></tr></table>
<table class="wf-facts">
<tr>
<td><span class="lb">Nights</span><b>@A-DAY</b></td>
<td colspan="2"><span class="lb">Room type</span>@A-TYPE_E</td>
<td><span class="lb">Confirmation</span><b>@A-CFD</b></td>
</tr>
<tr>
<td colspan="2"><span class="lb">Rate</span>@A-PRC</td>
<td><span class="lb">Hotel telephone</span>@A-FON</td>
<td><span class="lb">Hotel fax</span>@A-FAX</td>
</tr>
<!--ARI_begin//--><tr><td colspan="4" class="opts"><div class="opt" data-label="Remark">@A-ARI</div></td></tr><!--ARI_end//-->
</table>
</td></tr>
</table>
</div>',
-- car
'<div class="wf wf-card" lang="en">
<table class="wf-seg">
<tr class="bar">
<td><span class="tag">CAR</span><span class="dt"><span>@B-W_E</span> <span>@B-DTE</span></span><span class="wd">to @B-CDT</span></td>
<td class="r"><span class="al">@B-CAR_E</span><span class="pill">@B-STA_E</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-facts">
<tr>
<td><span class="lb">Rental days</span><b>@B-DAY</b></td>
<td colspan="2"><span class="lb">Car type</span>@B-CCT_E</td>
<td><span class="lb">Confirmation</span><b>@B-CFD</b></td>
</tr>
<tr>
<td><span class="lb">Rate</span>@B-PRC</td>
<td colspan="3"><span class="lb">Rental location telephone / address</span>@B-PHN</td>
</tr>
<!--ARI_begin//--><tr><td colspan="4" class="opts"><div class="opt" data-label="Remark">@B-ARI</div></td></tr><!--ARI_end//-->
</table>
</td></tr>
</table>
</div>',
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
