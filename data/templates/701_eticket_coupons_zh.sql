-- Template 701: e-ticket in Chinese with one card per flight coupon. Because the number begins with 7,
-- the whole ticket band is repeated for every coupon (no coupon markers); the ticket header band
-- holds the ticket card and the ticket footer band the fare, taxes, payment and conditions.
INSERT INTO Template (sno, name, lang, kind, ext, nolist, font_size, bands, header, detail, ticket_header, ticket, ticket_footer, hotel, car, footer) VALUES (
'701', '電子機票(逐段票聯)', 'c', '2', 'HTML', 0, '10', 'header,ticket,footer',
-- header
'<style type="text/css">
.wf{font-size:10pt;font-family:"Noto Sans CJK TC","Noto Sans TC","Microsoft JhengHei","PingFang TC","Helvetica Neue",Arial,sans-serif;color:#1e2b2a;width:182mm;max-width:100%;margin:0 auto;padding:0;text-align:left;line-height:1.42;-webkit-print-color-adjust:exact;print-color-adjust:exact;}
@include style.css
.wf-bp{border:.3mm solid #cfe2de;}
.wf-bp td.main{padding:0;width:68%;}
.wf-bp td.stub{width:32%;padding:1.6mm 2.4mm;border-left:.45mm dashed #9cc7bf;background:#f6fbfa;}
.wf-bp .hd{background:#eef7f5;border-bottom:.3mm solid #cfe2de;padding:1.8mm 3mm;}
.wf-bp .hd .no{display:inline-block;margin-right:2.5mm;padding:0 1.6mm;border:.25mm solid #0f766e;color:#0f766e;border-radius:1mm;font-size:.78em;font-weight:700;vertical-align:middle;}
.wf-bp .hd .dt{font-size:1.1em;font-weight:700;color:#134e4a;}
.wf-bp .hd .wd{margin-left:1.6mm;color:#2f5d57;}
.wf-bp .hd .fl{float:right;font-family:"Noto Sans Mono CJK TC","Courier New",monospace;font-weight:700;color:#134e4a;margin-left:2mm;}
.wf-bp .hd .al{float:right;font-weight:700;color:#134e4a;}
.wf-bp .ft{padding:1.4mm 3mm 1.8mm 3mm;border-top:.2mm solid #e2eeeb;font-size:.82em;color:#4f6360;}
.wf-stub td{width:50%;padding:.7mm .6mm;}
.wf-stub .kv{font-size:.9em;font-weight:700;color:#134e4a;}
.wf-stub .kv::before{font-weight:400;}
.wf-stub .big{font-size:1.3em;line-height:1.15;}
.wf-stub .big::before{font-size:.6em;line-height:1.5;}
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
<td><h1 class="t1">電子機票</h1><div class="t2">ELECTRONIC TICKET</div></td>
<td class="ref"><!--ifset_begin//--><span class="lb">訂位代號 BOOKING REF.</span><div class="pnr"><!--value//-->@PNR<!--/value//--></div><!--ifset_end//--></td>
</tr></table>
<table class="wf-info">
<!--ifset_begin//--><tr><th scope="row" class="k">旅客姓名<span>PASSENGER</span></th><td class="v mono"><!--value//-->@NAME_C<!--/value//--></td></tr><!--ifset_end//-->
<!--ifset_begin//--><tr><th scope="row" class="k">航空公司訂位代號<span>AIRLINE REF.</span></th><td class="v"><!--value//-->@AIRPNRALL<!--/value//--></td></tr><!--ifset_end//-->
</table>
</div>',
-- detail
'',
-- ticket_header
'<div class="wf wf-card wf-tkt" lang="zh-Hant">
<table class="wf-seg" role="presentation">
<tr class="bar">
<td><h2 class="wf-h"><span class="tag">電子機票</span><span class="dt mono">@TKNum</span></h2></td>
<td class="r"><span class="il">開票航空公司</span><span class="al">@TKVnd_C</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-facts" role="presentation">
<tr>
<td colspan="2"><!--ifset_begin//--><span class="lb">旅客姓名 PASSENGER</span><b><!--value//-->@TKPName<!--/value//--></b><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">開票日期 DATE OF ISSUE</span><!--value//-->@TKISSUED_C<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">訂位代號 BOOKING REF.</span><b><!--value//-->@PNR<!--/value//--></b><!--ifset_end//--></td>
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
'<div class="wf wf-card" lang="zh-Hant">
<table class="wf-bp"><tr>
<td class="main">
<div class="hd"><span class="no">票聯 @TCNum</span><span class="dt">@TRIPDATE_C</span><span class="wd">星期@W_C</span><span class="fl">@TCAirV@TCFltNum</span><span class="al">@TCAIRLINE_C</span></div>
<table class="wf-route" role="presentation"><tr>
<td class="pt">
<div class="tm">@TCTime</div>
<div class="cy"><b>@TCStC</b></div>
<div class="ap">@OCN_C</div>
<div class="term">@TCAIRST_C</div>
</td>
<td class="mid">
<div>飛行 @FLYTIME_C</div>
<div class="line"></div>
<div class="sub" data-label="經停">@STOPCITY_C</div>
</td>
<td class="pt pt-r">
<div class="tm">@DCTime</div>
<div class="cy"><b>@TCEdC</b></div>
<div class="ap">@DCN_C</div>
<div class="term">@TCAIRDT_C</div>
<div class="arr">抵達 @TRIPARR_C</div>
</td>
</tr></table>
<div class="ft"><span class="il">機型</span>@ACTYPE_C<span class="sep">|</span><span class="il">機上餐點</span>@FLTMEAL_C<span class="sep">|</span><span class="il">航空公司訂位代號</span><b>@AIRPNR</b><div class="sub">@OPAirV_C</div><!--ARI_begin//--><div class="sub" data-label="航段備註">@ARI</div><!--ARI_end//--></div>
</td>
<td class="stub">
<table class="wf-stub">
<tr><td><div class="kv" data-label="艙等 CLASS">@TCClass_C<!--CLS_begin//--> @TCCLS<!--CLS_end//--></div></td><td><div class="kv big" data-label="座位 SEAT">@TCSeatCode</div></td></tr>
<tr><td><div class="kv" data-label="訂位狀態 STATUS">@TSStatus_C</div></td><td><div class="kv" data-label="免費行李 BAGGAGE">@TCAlwn</div></td></tr>
<tr><td><div class="kv" data-label="票價基礎 FARE BASIS">@TCFBC</div></td><td><!--ETS_begin//--><div class="kv" data-label="票聯狀態 COUPON">@TCStatus</div><!--ETS_end//--></td></tr>
<tr><td><div class="kv" data-label="此日前不適用 NVB">@TCNOTBEFORE_C</div></td><td><div class="kv" data-label="此日後不適用 NVA">@TCNOTAFTER_C</div></td></tr>
<!--Meal_begin//--><tr><td><div class="kv" data-label="特殊餐 MEAL">@TCMealName_C</div></td><td><!--MealStatus_begin//--><div class="kv" data-label="特殊餐狀態">@TCMealStatus_C</div><!--MealStatus_end//--></td></tr><!--Meal_end//-->
</table>
</td>
</tr></table>
</div>',
-- ticket_footer
'<div class="wf" lang="zh-Hant">
<table class="wf-fare" role="presentation"><tr>
<td class="fl">
<table class="wf-amt">
<tr class="h"><th colspan="2" scope="colgroup">票價明細 FARE</th></tr>
<!--FARE_begin//--><tr><th scope="row" class="k">票面價</th><td class="a"><!--ITFare_begin//--><span>@TBFC</span> @TBF<!--ITFare_end//--></td></tr>
<tr><th scope="row" class="k">等值票價</th><td class="a"><!--ITFare_begin//--><span>@EQVC</span> @EQV<!--ITFare_end//--></td></tr><!--FARE_end//-->
<!--TaxData_begin//--><tr><th scope="row" class="k">稅金及附加費</th><td class="a">@TaxDataL3</td></tr><!--TaxData_end//-->
<!--TTAC_begin//--><tr class="tot"><th scope="row" class="k">總金額</th><td class="a"><!--ITFare_begin//--><span>@TTAC</span> @TTA<!--ITFare_end//--></td></tr><!--TTAC_end//-->
<!--TTA_begin//--><tr><th scope="row" class="k">服務費</th><td class="a">@ServiceFee</td></tr><!--TTA_end//-->
<!--FOP_begin//--><tr><th scope="row" class="k">付款方式</th><td class="a"><div><span>@FOPC1</span> <!--ITFare_begin//-->@FOP1<!--ITFare_end//--></div><div><span>@FOPC2</span> <!--ITFare_begin//-->@FOP2<!--ITFare_end//--></div><div><span>@FOPC3</span> <!--ITFare_begin//-->@FOP3<!--ITFare_end//--></div></td></tr><!--FOP_end//-->
</table>
</td>
<td class="fr">
<table class="wf-cond" role="presentation">
<tr class="h"><td>使用條件 CONDITIONS</td></tr>
<!--ENDO_begin//--><tr><td><!--ifset_begin//--><span class="lb">背書 / 限制 ENDORSEMENTS</span><div><!--value//-->@ENDO1<!--/value//--></div><div><!--value//-->@ENDO2<!--/value//--></div><div><!--value//-->@ENDO3<!--/value//--></div><!--ifset_end//--></td></tr><!--ENDO_end//-->
<!--FC_begin//--><tr><td><!--ifset_begin//--><span class="lb">票價計算 FARE CALCULATION</span><div class="mono fc"><!--value//-->@TBFCAL<!--/value//--></div><!--ifset_end//--></td></tr><!--FC_end//-->
</table>
</td>
</tr></table>
<div class="wf-tnote">本行程單為電子機票之證明，請連同有效護照或身分證件辦理報到；機票使用條件、行李額度及退改規定以開票航空公司規定為準。<br>行李額度：PC＝件數，K＝公斤。NVB／NVA：票聯於此日期之前／之後不得使用。<!--ETS_begin//-->票聯狀態：O＝可使用、A＝機場管制、C＝已報到、L＝已登機、F＝已使用、E＝已換票、R＝已退票、V＝已作廢。<!--ETS_end//--></div>
</div>',
-- hotel
'',
-- car
'',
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
