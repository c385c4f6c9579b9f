-- Template 002: itinerary in English.
-- One card per flight, hotel and car; agency header, passengers and booking references on top,
-- remarks, airline contacts and the agency's notes at the bottom.
INSERT INTO Template (sno, name, lang, kind, ext, nolist, font_size, bands, header, detail, ticket_header, ticket, ticket_footer, hotel, car, footer) VALUES (
'002', 'Itinerary (English)', 'e', '1', 'HTML', 0, '10', 'header,detail,hotel,car,footer',
-- header
'<style type="text/css">
.wf{font-size:10pt;font-family:"Noto Sans CJK TC","Noto Sans TC","Microsoft JhengHei","PingFang TC","Helvetica Neue",Arial,sans-serif;color:#1e2b2a;width:182mm;max-width:100%;margin:0 auto;padding:0;text-align:left;line-height:1.42;-webkit-print-color-adjust:exact;print-color-adjust:exact;}
@include style.css
</style>
<div class="wf" lang="en">
<table class="wf-mast" role="presentation"><tr>
<td class="logo">@LOGO</td>
<td class="agency">
<!--AGN_begin//--><div class="agn">@COMPANY_E</div><div class="agn-e" lang="zh-Hant">@COMPANY_C</div><!--AGN_end//-->
<!--AGD_begin//--><div>@ADDRESS_E</div><!--AGD_end//-->
<!--AGT_begin//--><div>Tel <b>@PHONE</b><span class="sep">|</span>Fax <b>@FAX</b></div><div>Mobile <b>@MOBILE</b><span class="sep">|</span><b>@MAIL</b></div><!--AGT_end//-->
</td>
</tr></table>
<table class="wf-title" role="presentation"><tr>
<td><h1 class="t1">Travel Itinerary</h1><div class="t2">FLIGHTS · HOTELS · CARS</div></td>
<td class="ref"><!--ifset_begin//--><span class="lb">BOOKING REFERENCE</span><div class="pnr"><!--value//-->@PNR<!--/value//--></div><!--ifset_end//--></td>
</tr></table>
<table class="wf-info">
<!--ifset_begin//--><tr><th scope="row" class="k">Passengers</th><td class="v mono"><!--value//-->@NAME_E<!--/value//--></td></tr><!--ifset_end//-->
<!--ifset_begin//--><tr><th scope="row" class="k">Airline references</th><td class="v"><!--value//-->@AIRPNRALL<!--/value//--></td></tr><!--ifset_end//-->
<!--MMN_begin//--><!--ifset_begin//--><tr><th scope="row" class="k">Frequent flyer</th><td class="v mono"><!--value//-->@CARD<!--/value//--></td></tr><!--ifset_end//--><!--MMN_end//-->
<!--ifset_begin//--><tr><th scope="row" class="k">Date of issue</th><td class="v"><!--value//-->@TODAY_E<!--/value//--></td></tr><!--ifset_end//-->
</table><!--ifset_begin//--><div class="wf-changes" role="note"><div class="lb">Changes since the last itinerary</div><!--value//-->@CHANGES_E<!--/value//--></div><!--ifset_end//-->
</div>',
-- detail
'<div class="wf wf-card" lang="en">
<table class="wf-seg" role="presentation">
<tr class="bar">
<td><h2 class="wf-h"><span class="no">@N</span><span class="dt"><span>@W_E</span> <span>@TRIPDATE_E</span></span></h2></td>
<td class="r"><span class="al">@AIRLINE_E</span><span class="fl">@ALFLT</span><span class="pill">@STATUS_E</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-route" role="presentation"><tr>
<td class="pt">
<div class="tm">@DEPT</div>
<div class="cy"><b>@OC</b>@OCN_E</div>
<div class="ap">@ORIGIN_E</div>
<div class="term tl">@AIRST</div>
</td>
<td class="mid">
<div>Flying time @FLYTIME_E</div>
<div class="line"></div>
<div><span>@STOPWORD_E</span> <span>@STOPCITY_E</span></div>
</td>
<td class="pt pt-r">
<div class="tm">@ARR<span class="ind">@IND_E</span></div>
<div class="cy"><b>@DC</b>@DCN_E</div>
<div class="ap">@DEST_E</div>
<div class="term tl">@AIRDT</div>
<div class="arr">Arrives <span>@AW_E</span> <span>@TRIPARR_E</span></div>
</td>
</tr></table>
<table class="wf-facts" role="presentation">
<tr>
<td><!--ifset_begin//--><span class="lb">Class</span><!--value//-->@CLASS_E<!--/value//--><!--CLS_begin//--> <b><!--value//-->@CLS<!--/value//--></b><!--CLS_end//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">Aircraft</span><!--value//-->@ACTYPE_E<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">Meal service</span><!--value//-->@FLTMEAL_E<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">Airline reference</span><b><!--value//-->@AIRPNR<!--/value//--></b><!--ifset_end//--></td>
</tr>
<tr>
<td colspan="2"><!--ifset_begin//--><span class="lb">Seats</span><!--value//-->@SEAT_E<!--/value//--><!--ifset_end//--></td>
<!--Meal_begin//--><td><!--ifset_begin//--><span class="lb">Special meal</span><!--value//-->@MEAL_E<!--/value//--><!--ifset_end//--></td><!--Meal_end//-->
<!--SSR_begin//--><td><!--ifset_begin//--><span class="lb">Special service</span><span class="ssr"><!--value//-->@SSR_E<!--/value//--></span><!--SSRS_begin//--><span class="ssrs">(confirmed)</span><!--SSRS_end//--><!--ifset_end//--></td><!--SSR_end//-->
</tr>
<!--ifset_begin//--><tr><td colspan="4" class="opts"><div class="opt"><!--value//-->@OPAirV_E<!--/value//--></div><!--ARI_begin//--><div class="opt" data-label="Remark"><!--value//-->@ARI<!--/value//--></div><!--ARI_end//--></td></tr><!--ifset_end//-->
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
<table class="wf-seg" role="presentation">
<tr class="bar">
<td><h2 class="wf-h"><span class="tag">HOTEL</span><span class="dt"><span>@A-W_E</span> <span>@A-CHECKIN_E</span></span><span class="wd">to <span>@A-CHECKOUT_E</span></span></h2></td>
<td class="r"><span class="al">@A-CTY_E</span><span class="pill">@A-STT_E</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-route" role="presentation"><tr><td>
<div class="cy"><b>@A-NME</b></div>
<div class="ap">@A-WDA</div>
</td></tr></table>
<table class="wf-facts" role="presentation">
<tr>
<td><!--ifset_begin//--><span class="lb">Nights</span><b><!--value//-->@A-DAY<!--/value//--></b><!--ifset_end//--></td>
<td colspan="2"><!--ifset_begin//--><span class="lb">Room type</span><!--value//-->@A-TYPE_E<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">Confirmation</span><b><!--value//-->@A-CFD<!--/value//--></b><!--ifset_end//--></td>
</tr>
<tr>
<td colspan="2"><!--ifset_begin//--><span class="lb">Rate</span><!--value//-->@A-PRC<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">Hotel telephone</span><!--value//-->@A-FON<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">Hotel fax</span><!--value//-->@A-FAX<!--/value//--><!--ifset_end//--></td>
</tr>
<!--ARI_begin//--><!--ifset_begin//--><tr><td colspan="4" class="opts"><div class="opt" data-label="Remark"><!--value//-->@A-ARI<!--/value//--></div></td></tr><!--ifset_end//--><!--ARI_end//-->
</table>
</td></tr>
</table>
</div>',
-- car
'<div class="wf wf-card" lang="en">
<table class="wf-seg" role="presentation">
<tr class="bar">
<td><h2 class="wf-h"><span class="tag">CAR</span><span class="dt"><span>@B-W_E</span> <span>@B-PICKUP_E</span></span><span class="wd">to @B-DROPOFF_E</span></h2></td>
<td class="r"><span class="al">@B-CAR_E</span><span class="pill">@B-STA_E</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-facts" role="presentation">
<tr>
<td><!--ifset_begin//--><span class="lb">Rental days</span><b><!--value//-->@B-DAY<!--/value//--></b><!--ifset_end//--></td>
<td colspan="2"><!--ifset_begin//--><span class="lb">Car type</span><!--value//-->@B-CCT_E<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">Confirmation</span><b><!--value//-->@B-CFD<!--/value//--></b><!--ifset_end//--></td>
</tr>
<tr>
<td colspan="2"><!--ifset_begin//--><span class="lb">Rate</span><!--value//-->@B-PRC<!--/value//--><!--ifset_end//--></td>
<td colspan="2"><!--ifset_begin//--><span class="lb">Rental location telephone / address</span><!--value//-->@B-PHN<!--/value//--><!--ifset_end//--></td>
</tr>
<!--ARI_begin//--><!--ifset_begin//--><tr><td colspan="4" class="opts"><div class="opt" data-label="Remark"><!--value//-->@B-ARI<!--/value//--></div></td></tr><!--ifset_end//--><!--ARI_end//-->
</table>
</td></tr>
</table>
</div>',
-- footer
'<div class="wf wf-end" lang="en">
<!--URI_begin//--><!--ifset_begin//--><table class="wf-box" role="presentation"><tr><td class="k">Remarks</td><td><!--value//-->@URI<!--/value//--></td></tr></table><!--ifset_end//--><!--URI_end//-->
<!--ifset_begin//--><table class="wf-box" role="presentation"><tr><td class="k">Airline airport contacts</td><td><!--value//-->@AIRCON_E<!--/value//--></td></tr></table><!--ifset_end//-->
<div class="wf-notice"><h2 class="h">Important information</h2>@FOOTER_E</div>
<table class="wf-sign" role="presentation"><tr>
<td><!--AGN_begin//--><b>@COMPANY_E</b><span class="sep">|</span><!--AGN_end//-->Your consultant <b>@TVNDR_E</b><!--AGT_begin//--><br>Tel @PHONE<span class="sep">|</span>@MAIL<!--AGT_end//--></td>
<td class="r">Printed <span>@TODAY_E</span> <span>@TIME</span></td>
</tr></table>
</div>'
);
