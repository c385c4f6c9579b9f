-- Template 006: compact one-page itinerary in Chinese, listed only under the editor's other templates.
-- One table line per flight, hotel and car, with the same column widths in every band.
INSERT INTO Template (sno, name, lang, kind, ext, nolist, font_size, bands, header, detail, ticket_header, ticket, ticket_footer, hotel, car, footer) VALUES (
'006', '精簡行程表', 'c', '1', 'HTML', 1, '9', 'header,detail,hotel,car,footer',
-- header
'<style type="text/css">
.wf{font-size:9pt;font-family:"Noto Sans CJK TC","Noto Sans TC","Microsoft JhengHei","PingFang TC","Helvetica Neue",Arial,sans-serif;color:#1e2b2a;width:182mm;max-width:100%;margin:0 auto;padding:0;text-align:left;line-height:1.42;-webkit-print-color-adjust:exact;print-color-adjust:exact;}
@include style.css
.wf-cmast td{vertical-align:middle;padding-bottom:1.6mm;border-bottom:.5mm solid #0f766e;}
.wf-cmast td.logo{width:40mm;}
.wf-cmast td.logo img{display:block;height:12mm;width:auto;}
.wf-cmast td.agency{text-align:right;font-size:.8em;color:#445653;line-height:1.5;}
.wf-cmast .agn{font-size:1.25em;font-weight:700;color:#134e4a;}
.wf-chead td{padding:2.2mm 0 1.6mm 0;vertical-align:bottom;}
.wf-chead .t1{font-size:1.45em;font-weight:700;color:#134e4a;}
.wf-chead .t1 span{font-size:.5em;color:#0f766e;margin-left:2mm;}
.wf-chead td.r{text-align:right;font-size:.9em;}
.wf-chead .pnr{font-family:"Noto Sans Mono CJK TC","Courier New",monospace;font-size:1.5em;font-weight:700;color:#134e4a;margin-left:1.5mm;}
.wf-cpax td,.wf-cpax th{padding:1.2mm 2mm;border-top:.2mm solid #cfe2de;border-bottom:.2mm solid #cfe2de;font-size:.92em;}
.wf-cpax .k{width:24mm;background:#eef7f5;color:#2f5d57;font-size:.8em;}
.wf-ln{table-layout:fixed;}
.wf-ln td{padding:1.4mm 1.4mm;border-bottom:.2mm solid #dbe9e6;font-size:.92em;line-height:1.32;}
.wf-ln tr.th td{background:#eef7f5;color:#2f5d57;font-size:.74em;border-bottom:.3mm solid #0f766e;padding-top:1mm;padding-bottom:1mm;}
.wf-ln td.c1{width:12%;}
.wf-ln td.c2{width:13%;}
.wf-ln td.c3{width:21%;}
.wf-ln td.c4{width:7%;}
.wf-ln td.c5{width:21%;}
.wf-ln td.c6{width:8.5%;}
.wf-ln td.c7{width:10%;}
.wf-ln td.c8{width:7.5%;}
.wf-ln td.c4,.wf-ln td.c6{font-weight:700;color:#134e4a;}
.wf-ln td.c3b{width:45%;}
.wf-ln td.c5b{width:8.5%;}
.wf-ln td.c7b{width:14%;}
.wf-ln .tag{display:inline-block;padding:0 1.2mm;border:.25mm solid #0f766e;border-radius:.8mm;color:#0f766e;font-size:.78em;font-weight:700;margin-right:1.2mm;}
.wf-cfoot{margin-top:2.4mm;}
.wf-cfoot td{vertical-align:top;font-size:.8em;color:#4f6360;line-height:1.5;}
.wf-cfoot td.r{text-align:right;white-space:nowrap;padding-left:4mm;}
</style>
<div class="wf" lang="zh-Hant">
<table class="wf-cmast" role="presentation"><tr>
<td class="logo">@LOGO</td>
<td class="agency"><!--AGN_begin//--><div class="agn">@COMPANY_C</div><!--AGN_end//--><!--AGD_begin//--><div>@ADDRESS_C</div><!--AGD_end//--><!--AGT_begin//--><div>電話 @PHONE<span class="sep">|</span>傳真 @FAX<span class="sep">|</span>@MAIL</div><!--AGT_end//--></td>
</tr></table>
<table class="wf-chead" role="presentation"><tr>
<td><h1 class="t1">行程摘要<span>ITINERARY SUMMARY</span></h1></td>
<td class="r"><span class="il">航空公司訂位代號</span><b>@AIRPNRALL</b><span class="sep">|</span><span class="il">訂位代號</span><span class="pnr">@PNR</span></td>
</tr></table>
<table class="wf-cpax">
<tr><th scope="row" class="k">旅客 PASSENGER</th><td class="mono">@NAME_C</td></tr>
<!--MMN_begin//--><tr><th scope="row" class="k">飛行常客 FFP</th><td class="mono">@CARD</td></tr><!--MMN_end//-->
</table><!--ifset_begin//--><div class="wf-changes" role="note"><div class="lb">行程異動 CHANGES SINCE THE LAST ITINERARY</div><!--value//-->@CHANGES_C<!--/value//--></div><!--ifset_end//-->
<table role="presentation" class="wf-ln" style="margin-top:2.4mm;">
<tr class="th"><td class="c1">日期</td><td class="c2">航班</td><td class="c3">出發</td><td class="c4">起飛</td><td class="c5">抵達</td><td class="c6">抵達</td><td class="c7">艙等</td><td class="c8">狀態</td></tr>
</table>
</div>',
-- detail
'<div class="wf" lang="zh-Hant">
<table role="presentation" class="wf-ln"><tr>
<td class="c1"><h2 class="wf-h">@TRIPDATE_C</h2><div class="sub">星期@W_C</div></td>
<td class="c2"><b class="mono">@ALFLT</b><div class="sub">@AIRLINE_C</div></td>
<td class="c3"><b class="code">@OC</b> @OCN_C<div class="sub">@ORIGIN_C</div><div class="sub">@AIRST_C</div></td>
<td class="c4">@DEPT</td>
<td class="c5"><b class="code">@DC</b> @DCN_C<div class="sub">@DEST_C</div><div class="sub">@AIRDT_C</div></td>
<td class="c6">@ARR<div class="sub amber">@IND_C</div></td>
<td class="c7">@CLASS_C<!--CLS_begin//--> @CLS<!--CLS_end//--></td>
<td class="c8">@STATUS_C</td>
</tr>
<tr><td></td><td colspan="7" class="sub" style="padding-top:0;"><span class="il">機型</span>@ACTYPE_C<span class="sep">|</span><span class="il">飛行</span>@FLYTIME_C<span class="sep">|</span><span>@STOPWORD_C</span> <span>@STOPCITY_C</span><span class="sep">|</span><span class="il">訂位代號</span>@AIRPNR<div class="sub" data-label="座位">@SEAT_C</div><div class="sub">@OPAirV_C</div><!--Meal_begin//--><div class="sub" data-label="特殊餐">@MEAL_C</div><!--Meal_end//--><!--SSR_begin//--><div class="sub" data-label="特殊服務">@SSR_C</div><!--SSR_end//--><!--ARI_begin//--><div class="sub" data-label="備註">@ARI</div><!--ARI_end//--></td></tr>
</table>
</div>',
-- ticket_header
'',
-- ticket
'',
-- ticket_footer
'',
-- hotel
'<div class="wf" lang="zh-Hant">
<table role="presentation" class="wf-ln"><tr>
<td class="c1"><h2 class="wf-h">@A-CHECKIN_C</h2><div class="sub">至 @A-CHECKOUT_C</div></td>
<td class="c2"><span class="tag">飯店</span><b>@A-DAY</b> 晚<div class="sub">@A-CTY_C</div></td>
<td class="c3b"><b>@A-NME</b><div class="sub">@A-WDA</div><div class="sub">@A-TYPE_C</div><!--ARI_begin//--><div class="sub" data-label="備註">@A-ARI</div><!--ARI_end//--></td>
<td class="c5b">確認號碼</td>
<td class="c7b"><b>@A-CFD</b></td>
<td class="c8">@A-STT_C</td>
</tr></table>
</div>',
-- car
'<div class="wf" lang="zh-Hant">
<table role="presentation" class="wf-ln"><tr>
<td class="c1"><h2 class="wf-h">@B-PICKUP_C</h2><div class="sub">至 @B-DROPOFF_C</div></td>
<td class="c2"><span class="tag">租車</span><b>@B-DAY</b> 天<div class="sub">@B-CAR_C</div></td>
<td class="c3b"><b>@B-CCT_C</b><div class="sub">@B-PHN</div><!--ARI_begin//--><div class="sub" data-label="備註">@B-ARI</div><!--ARI_end//--></td>
<td class="c5b">確認號碼</td>
<td class="c7b"><b>@B-CFD</b></td>
<td class="c8">@B-STA_C</td>
</tr></table>
</div>',
-- footer
'<div class="wf wf-end" lang="zh-Hant">
<!--URI_begin//--><table class="wf-cpax" style="margin-top:2.4mm;"><tr><th scope="row" class="k">行程備註</th><td>@URI</td></tr></table><!--URI_end//-->
<table class="wf-cfoot" role="presentation"><tr>
<td>@FOOTER_C</td>
<td class="r"><!--AGN_begin//--><b>@COMPANY_C</b><br><!--AGN_end//-->承辦人 @TVNDR_C<!--AGT_begin//--><br>@PHONE<!--AGT_end//--><br>列印 <span>@TODAY_C</span> <span>@TIME</span></td>
</tr></table>
</div>'
);
