-- Template 003: e-ticket itinerary receipt in Chinese, one page per passenger.
-- Per ticket: a ticket card, one table row per flight coupon (between the coupon markers),
-- then the fare, taxes, payment, endorsements and fare calculation.
INSERT INTO Template (sno, name, lang, kind, ext, nolist, font_size, bands, header, detail, ticket_header, ticket, ticket_footer, hotel, car, footer) VALUES (
'003', '電子機票行程單(中文)', 'c', '2', 'HTML', 0, '10', 'header,ticket,footer',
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
<div class="wf" lang="zh-Hant">
<table class="wf-mast"><tr>
<td class="logo">@LOGO</td>
<td class="agency">
<!--AGN_begin//--><div class="agn">@COMPANY_C</div><div class="agn-e">@COMPANY_E</div><!--AGN_end//-->
<!--AGD_begin//--><div>@ADDRESS_C</div><!--AGD_end//-->
<!--AGT_begin//--><div>電話 <b>@PHONE</b><span class="sep">|</span>傳真 <b>@FAX</b></div><div>行動 <b>@MOBILE</b><span class="sep">|</span><b>@MAIL</b></div><!--AGT_end//-->
</td>
</tr></table>
<table class="wf-title"><tr>
<td><div class="t1">電子機票行程單</div><div class="t2">E-TICKET ITINERARY RECEIPT</div></td>
<td class="ref"><span class="lb">訂位代號 BOOKING REF.</span><div class="pnr">@PNR</div></td>
</tr></table>
<table class="wf-info">
<tr><td class="k">旅客姓名<span>PASSENGER</span></td><td class="v mono">@NAME_C</td></tr>
<tr><td class="k">航空公司訂位代號<span>AIRLINE REF.</span></td><td class="v">@AIRPNRALL</td></tr>
<tr><td class="k">開立日期<span>DATE</span></td><td class="v">@DATE_C</td></tr>
</table>
</div>',
-- detail
'',
-- ticket_header
'<div class="wf wf-card" lang="zh-Hant">
<table class="wf-seg">
<tr class="bar">
<td><span class="tag">電子機票</span><span class="dt mono">@TKNum</span></td>
<td class="r"><span class="il">開票航空公司</span><span class="al">@TKVnd_C</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-facts">
<tr>
<td colspan="2"><span class="lb">旅客姓名 PASSENGER</span><b>@TKPName</b></td>
<td><span class="lb">開票日期 DATE OF ISSUE</span>@TKIssueDate</td>
<td><span class="lb">訂位代號 BOOKING REF.</span><b>@PNR</b></td>
</tr>
<tr>
<!--FOID_begin//--><td><div class="kv" data-label="身分證明 FOID">@FOID</div></td><!--FOID_end//-->
<!--MMN_begin//--><td><div class="kv" data-label="飛行常客 FREQUENT FLYER">@CARD</div></td><!--MMN_end//-->
<!--ORT_begin//--><td><div class="kv" data-label="原機票號碼 EXCHANGED FOR">@ORTKNum</div></td><!--ORT_end//-->
<!--TourCode_begin//--><td><div class="kv" data-label="團體代號 TOUR CODE">@ITC</div></td><!--TourCode_end//-->
</tr>
</table>
</td></tr>
</table>
</div>',
-- ticket
'<div class="wf wf-cpnbox" lang="zh-Hant">
<table class="wf-cpn">
<tr class="th"><td class="c-no">票聯</td><td class="c-dt">日期</td><td class="c-fl">航班</td><td class="c-pt">出發</td><td class="c-pt">抵達</td><td class="c-cl">艙等 / 票價基礎</td><td class="c-bg">行李 / 效期</td><td class="c-st">座位 / 餐點</td><!--ETS_begin//--><td class="c-es">狀態</td><!--ETS_end//--></tr>
<!--detail_begin//-->
<tr class="cp">
<td class="c-no">@TCNum</td>
<td class="c-dt"><b>@TCDate_C</b><div class="sub">星期@W_C</div></td>
<td class="c-fl"><b class="mono">@TCAirV@TCFltNum</b><div class="sub">@TCAIRLINE_C</div><div class="sub">@OPAirV_C</div><div class="sub" data-label="訂位代號">@AIRPNR</div><div class="sub" data-label="機型">@ACTYPE_C</div><div class="sub" data-label="飛行">@FLYTIME_C</div><!--ARI_begin//--><div class="sub" data-label="備註">@ARI</div><!--ARI_end//--></td>
<td class="c-pt"><b>@TCTime</b> <b class="code">@TCStC</b><div class="sub">@OCN_C</div><div class="sub">@TCAIRST_C</div></td>
<td class="c-pt"><b>@DCTime</b> <b class="code">@TCEdC</b><div class="sub">@DCN_C</div><div class="sub">@TCAIRDT_C</div><div class="sub amber" data-label="抵達">@DCDate_C</div></td>
<td class="c-cl">@TCClass_C<!--CLS_begin//--> <b>@TCCLS</b><!--CLS_end//--><div class="sub mono">@TCFBC</div><div class="sub">@TSStatus_C</div></td>
<td class="c-bg"><b>@TCAlwn</b><div class="sub" data-label="NVB">@TCNVB</div><div class="sub" data-label="NVA">@TCNVA</div></td>
<td class="c-st"><b>@TCSeatCode</b><div class="sub">@TCSeatStatus_C</div><!--Meal_begin//--><div class="sub">@TCMealName_C</div><!--MealStatus_begin//--><div class="sub">@TCMealStatus_C</div><!--MealStatus_end//--><!--Meal_end//--></td>
<!--ETS_begin//--><td class="c-es">@TCStatus</td><!--ETS_end//-->
</tr>
<!--detail_end//-->
<tr class="note"><td colspan="9">行李額度：PC＝件數，K＝公斤。NVB／NVA：此日期之前／之後不得使用。<!--ETS_begin//-->狀態：O＝可使用　A＝機場管制　C＝已報到　L＝已登機　F＝已使用　E＝已換票　R＝已退票　V＝已作廢<!--ETS_end//--></td></tr>
</table>
<table class="wf-fare"><tr>
<td class="fl">
<table class="wf-amt">
<tr class="h"><td colspan="2">票價明細 FARE</td></tr>
<!--FARE_begin//--><tr><td class="k">票面價</td><td class="a"><!--ITFare_begin//--><span>@TBFC</span> @TBF<!--ITFare_end//--></td></tr>
<tr><td class="k">等值票價</td><td class="a"><!--ITFare_begin//--><span>@EQVC</span> @EQV<!--ITFare_end//--></td></tr><!--FARE_end//-->
<!--TaxData_begin//--><tr><td class="k">稅金及附加費</td><td class="a">@TaxDataL3</td></tr><!--TaxData_end//-->
<!--TTAC_begin//--><tr class="tot"><td class="k">總金額</td><td class="a"><!--ITFare_begin//--><span>@TTAC</span> @TTA<!--ITFare_end//--></td></tr><!--TTAC_end//-->
<!--TTA_begin//--><tr><td class="k">服務費</td><td class="a">@ServiceFee</td></tr><!--TTA_end//-->
<!--FOP_begin//--><tr><td class="k">付款方式</td><td class="a"><div><span>@FOPC1</span> <!--ITFare_begin//-->@FOP1<!--ITFare_end//--></div><div><span>@FOPC2</span> <!--ITFare_begin//-->@FOP2<!--ITFare_end//--></div><div><span>@FOPC3</span> <!--ITFare_begin//-->@FOP3<!--ITFare_end//--></div></td></tr><!--FOP_end//-->
</table>
</td>
<td class="fr">
<table class="wf-cond">
<tr class="h"><td>使用條件 CONDITIONS</td></tr>
<!--ENDO_begin//--><tr><td><span class="lb">背書 / 限制 ENDORSEMENTS</span><div>@ENDO1</div><div>@ENDO2</div><div>@ENDO3</div></td></tr><!--ENDO_end//-->
<!--FC_begin//--><tr><td><span class="lb">票價計算 FARE CALCULATION</span><div class="mono fc">@TBFCAL</div></td></tr><!--FC_end//-->
</table>
</td>
</tr></table>
<div class="wf-tnote">本行程單為電子機票之證明，請連同有效護照或身分證件辦理報到；機票使用條件、行李額度及退改規定以開票航空公司規定為準。</div>
</div>',
-- ticket_footer
'',
-- hotel
'',
-- car
'',
-- footer
'<div class="wf" lang="zh-Hant">
<!--URI_begin//--><table class="wf-box"><tr><td class="k">行程備註<span>REMARKS</span></td><td>@URI</td></tr></table><!--URI_end//-->
<table class="wf-box"><tr><td class="k">航空公司機場電話<span>AIRLINE CONTACTS</span></td><td>@AIRCON_C</td></tr></table>
<div class="wf-notice"><div class="h">旅客注意事項</div>@FOOTER_C</div>
<table class="wf-sign"><tr>
<td><!--AGN_begin//--><b>@COMPANY_C</b><span class="sep">|</span><!--AGN_end//-->承辦人 <b>@TVNDR_C</b><!--AGT_begin//--><br>電話 @PHONE<span class="sep">|</span>@MAIL<!--AGT_end//--></td>
<td class="r">列印時間 <span>@DATE_C</span> <span>@TIME</span></td>
</tr></table>
</div>'
);
