-- Template 001: itinerary in Chinese, the default template (Sysdb.ctmpdef).
-- One card per flight, hotel and car; agency header, passengers and booking references on top,
-- remarks, airline contacts and the agency's notes at the bottom.
INSERT INTO Template (sno, name, lang, kind, ext, nolist, font_size, bands, header, detail, ticket_header, ticket, ticket_footer, hotel, car, footer) VALUES (
'001', '行程表(中文)', 'c', '1', 'HTML', 0, '10', 'header,detail,hotel,car,footer',
-- header
'<style type="text/css">
.wf{font-size:10pt;font-family:"Noto Sans CJK TC","Noto Sans TC","Microsoft JhengHei","PingFang TC","Helvetica Neue",Arial,sans-serif;color:#1e2b2a;width:182mm;max-width:100%;margin:0 auto;padding:0;text-align:left;line-height:1.42;-webkit-print-color-adjust:exact;print-color-adjust:exact;}
@include style.css
</style>
<div class="wf" lang="zh-Hant">
<table class="wf-mast" role="presentation"><tr>
<td class="logo">@LOGO</td>
<td class="agency">
<!--AGN_begin//--><div class="agn">@COMPANY_C</div><div class="agn-e">@COMPANY_E</div><!--AGN_end//-->
<!--AGD_begin//--><div>@ADDRESS_C</div><!--AGD_end//-->
<!--AGT_begin//--><div>電話 <b>@PHONE</b><span class="sep">|</span>傳真 <b>@FAX</b></div><div>行動 <b>@MOBILE</b><span class="sep">|</span><b>@MAIL</b></div><!--AGT_end//-->
</td>
</tr></table>
<table class="wf-title" role="presentation"><tr>
<td><h1 class="t1">旅客行程表</h1><div class="t2">TRAVEL ITINERARY</div></td>
<td class="ref"><!--ifset_begin//--><span class="lb">訂位代號 BOOKING REF.</span><div class="pnr"><!--value//-->@PNR<!--/value//--></div><!--ifset_end//--></td>
</tr></table>
<table class="wf-info">
<!--ifset_begin//--><tr><th scope="row" class="k">旅客姓名<span>PASSENGER</span></th><td class="v mono"><!--value//-->@NAME_C<!--/value//--></td></tr><!--ifset_end//-->
<!--ifset_begin//--><tr><th scope="row" class="k">航空公司訂位代號<span>AIRLINE REF.</span></th><td class="v"><!--value//-->@AIRPNRALL<!--/value//--></td></tr><!--ifset_end//-->
<!--MMN_begin//--><!--ifset_begin//--><tr><th scope="row" class="k">飛行常客<span>FREQUENT FLYER</span></th><td class="v mono"><!--value//-->@CARD<!--/value//--></td></tr><!--ifset_end//--><!--MMN_end//-->
<!--ifset_begin//--><tr><th scope="row" class="k">開立日期<span>DATE OF ISSUE</span></th><td class="v"><!--value//-->@TODAY_C<!--/value//--></td></tr><!--ifset_end//-->
</table><!--ifset_begin//--><div class="wf-changes" role="note"><div class="lb">行程異動 CHANGES SINCE THE LAST ITINERARY</div><!--value//-->@CHANGES_C<!--/value//--></div><!--ifset_end//-->
</div>',
-- detail
'<div class="wf wf-card" lang="zh-Hant">
<table class="wf-seg" role="presentation">
<tr class="bar">
<td><h2 class="wf-h"><span class="no">@N</span><span class="dt">@TRIPDATE_C</span><span class="wd">星期@W_C</span></h2></td>
<td class="r"><span class="al">@AIRLINE_C</span><span class="fl">@ALFLT</span><span class="pill">@STATUS_C</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-route" role="presentation"><tr>
<td class="pt">
<div class="tm">@DEPT</div>
<div class="cy"><b>@OC</b>@OCN_C</div>
<div class="ap">@ORIGIN_C</div>
<div class="term">@AIRST_C</div>
</td>
<td class="mid">
<div>飛行 @FLYTIME_C</div>
<div class="line"></div>
<div><span>@STOPWORD_C</span> <span>@STOPCITY_C</span></div>
</td>
<td class="pt pt-r">
<div class="tm">@ARR<span class="ind">@IND_C</span></div>
<div class="cy"><b>@DC</b>@DCN_C</div>
<div class="ap">@DEST_C</div>
<div class="term">@AIRDT_C</div>
<div class="arr">抵達 @TRIPARR_C</div>
</td>
</tr></table>
<table class="wf-facts" role="presentation">
<tr>
<td><!--ifset_begin//--><span class="lb">艙等</span><!--value//-->@CLASS_C<!--/value//--><!--CLS_begin//--> <b><!--value//-->@CLS<!--/value//--></b><!--CLS_end//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">機型</span><!--value//-->@ACTYPE_C<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">機上餐點</span><!--value//-->@FLTMEAL_C<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">航空公司訂位代號</span><b><!--value//-->@AIRPNR<!--/value//--></b><!--ifset_end//--></td>
</tr>
<tr>
<td colspan="2"><!--ifset_begin//--><span class="lb">座位</span><!--value//-->@SEAT_C<!--/value//--><!--ifset_end//--></td>
<!--Meal_begin//--><td><!--ifset_begin//--><span class="lb">特殊餐</span><!--value//-->@MEAL_C<!--/value//--><!--ifset_end//--></td><!--Meal_end//-->
<!--SSR_begin//--><td><!--ifset_begin//--><span class="lb">特殊服務</span><span class="ssr"><!--value//-->@SSR_C<!--/value//--></span><!--SSRS_begin//--><span class="ssrs">(已確認)</span><!--SSRS_end//--><!--ifset_end//--></td><!--SSR_end//-->
</tr>
<!--ifset_begin//--><tr><td colspan="4" class="opts"><div class="opt"><!--value//-->@OPAirV_C<!--/value//--></div><!--ARI_begin//--><div class="opt" data-label="航段備註"><!--value//-->@ARI<!--/value//--></div><!--ARI_end//--></td></tr><!--ifset_end//-->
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
'<div class="wf wf-card" lang="zh-Hant">
<table class="wf-seg" role="presentation">
<tr class="bar">
<td><h2 class="wf-h"><span class="tag">飯店</span><span class="dt">@A-CHECKIN_C</span><span class="wd">星期@A-W_C</span><span class="wd">至 @A-CHECKOUT_C</span></h2></td>
<td class="r"><span class="al">@A-CTY_C</span><span class="pill">@A-STT_C</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-route" role="presentation"><tr><td>
<div class="cy"><b>@A-NME</b></div>
<div class="ap">@A-WDA</div>
</td></tr></table>
<table class="wf-facts" role="presentation">
<tr>
<td><!--ifset_begin//--><span class="lb">住宿晚數</span><b><!--value//-->@A-DAY<!--/value//--></b> 晚<!--ifset_end//--></td>
<td colspan="2"><!--ifset_begin//--><span class="lb">房型</span><!--value//-->@A-TYPE_C<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">訂房確認號碼</span><b><!--value//-->@A-CFD<!--/value//--></b><!--ifset_end//--></td>
</tr>
<tr>
<td colspan="2"><!--ifset_begin//--><span class="lb">房價</span><!--value//-->@A-PRC<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">飯店電話</span><!--value//-->@A-FON<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">飯店傳真</span><!--value//-->@A-FAX<!--/value//--><!--ifset_end//--></td>
</tr>
<!--ARI_begin//--><!--ifset_begin//--><tr><td colspan="4" class="opts"><div class="opt" data-label="訂房備註"><!--value//-->@A-ARI<!--/value//--></div></td></tr><!--ifset_end//--><!--ARI_end//-->
</table>
</td></tr>
</table>
</div>',
-- car
'<div class="wf wf-card" lang="zh-Hant">
<table class="wf-seg" role="presentation">
<tr class="bar">
<td><h2 class="wf-h"><span class="tag">租車</span><span class="dt">@B-PICKUP_C</span><span class="wd">星期@B-W_C</span><span class="wd">至 @B-DROPOFF_C</span></h2></td>
<td class="r"><span class="al">@B-CAR_C</span><span class="pill">@B-STA_C</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-facts" role="presentation">
<tr>
<td><!--ifset_begin//--><span class="lb">租用天數</span><b><!--value//-->@B-DAY<!--/value//--></b> 天<!--ifset_end//--></td>
<td colspan="2"><!--ifset_begin//--><span class="lb">車型</span><!--value//-->@B-CCT_C<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">租車確認號碼</span><b><!--value//-->@B-CFD<!--/value//--></b><!--ifset_end//--></td>
</tr>
<tr>
<td colspan="2"><!--ifset_begin//--><span class="lb">租金</span><!--value//-->@B-PRC<!--/value//--><!--ifset_end//--></td>
<td colspan="2"><!--ifset_begin//--><span class="lb">租車地點電話 / 地址</span><!--value//-->@B-PHN<!--/value//--><!--ifset_end//--></td>
</tr>
<!--ARI_begin//--><!--ifset_begin//--><tr><td colspan="4" class="opts"><div class="opt" data-label="租車備註"><!--value//-->@B-ARI<!--/value//--></div></td></tr><!--ifset_end//--><!--ARI_end//-->
</table>
</td></tr>
</table>
</div>',
-- footer
'<div class="wf wf-end" lang="zh-Hant">
<!--URI_begin//--><!--ifset_begin//--><table class="wf-box" role="presentation"><tr><td class="k">行程備註<span>REMARKS</span></td><td><!--value//-->@URI<!--/value//--></td></tr></table><!--ifset_end//--><!--URI_end//-->
<!--ifset_begin//--><table class="wf-box" role="presentation"><tr><td class="k">航空公司機場電話<span>AIRLINE CONTACTS</span></td><td><!--value//-->@AIRCON_C<!--/value//--></td></tr></table><!--ifset_end//-->
<div class="wf-notice"><h2 class="h">旅客注意事項</h2>@FOOTER_C</div>
<table class="wf-sign" role="presentation"><tr>
<td><!--AGN_begin//--><b>@COMPANY_C</b><span class="sep">|</span><!--AGN_end//-->承辦人 <b>@TVNDR_C</b><!--AGT_begin//--><br>電話 @PHONE<span class="sep">|</span>@MAIL<!--AGT_end//--></td>
<td class="r">列印時間 <span>@TODAY_C</span> <span>@TIME</span></td>
</tr></table>
</div>'
);
