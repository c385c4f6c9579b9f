-- Template 004: e-ticket itinerary receipt in English, one page per passenger.
-- Per ticket: a ticket card, one table row per flight coupon (between the coupon markers),
-- then the fare, taxes, payment, endorsements and fare calculation.
INSERT INTO Template (sno, name, lang, kind, ext, nolist, font_size, bands, header, detail, ticket_header, ticket, ticket_footer, hotel, car, footer) VALUES (
'004', 'E-Ticket Itinerary (English)', 'e', '2', 'HTML', 0, '10', 'header,ticket,footer',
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
<td><h1 class="t1">E-Ticket Receipt</h1><div class="t2">ELECTRONIC TICKET ITINERARY</div></td>
<td class="ref"><!--ifset_begin//--><span class="lb">BOOKING REFERENCE</span><div class="pnr"><!--value//-->@PNR<!--/value//--></div><!--ifset_end//--></td>
</tr></table>
<table class="wf-info">
<!--ifset_begin//--><tr><th scope="row" class="k">Passenger</th><td class="v mono"><!--value//-->@NAME_E<!--/value//--></td></tr><!--ifset_end//-->
<!--ifset_begin//--><tr><th scope="row" class="k">Airline references</th><td class="v"><!--value//-->@AIRPNRALL<!--/value//--></td></tr><!--ifset_end//-->
<!--ifset_begin//--><tr><th scope="row" class="k">Date</th><td class="v"><!--value//-->@TODAY_E<!--/value//--></td></tr><!--ifset_end//-->
</table>
</div>',
-- detail
'',
-- ticket_header
'<div class="wf wf-card wf-tkt" lang="en">
<table class="wf-seg" role="presentation">
<tr class="bar">
<td><h2 class="wf-h"><span class="tag">E-TICKET</span><span class="dt mono">@TKNum</span></h2></td>
<td class="r"><span class="il">Issued by</span><span class="al">@TKVnd_E</span></td>
</tr>
<tr><td colspan="2">
<table class="wf-facts" role="presentation">
<tr>
<td colspan="2"><!--ifset_begin//--><span class="lb">Passenger</span><b><!--value//-->@TKPName<!--/value//--></b><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">Date of issue</span><!--value//-->@TKISSUED_E<!--/value//--><!--ifset_end//--></td>
<td><!--ifset_begin//--><span class="lb">Booking reference</span><b><!--value//-->@PNR<!--/value//--></b><!--ifset_end//--></td>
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
<tr class="th"><th scope="col" class="c-no">Cpn</th><th scope="col" class="c-dt">Date</th><th scope="col" class="c-fl">Flight</th><th scope="col" class="c-pt">Departure</th><th scope="col" class="c-pt">Arrival</th><th scope="col" class="c-cl">Class / Fare basis</th><th scope="col" class="c-bg">Baggage / Validity</th><th scope="col" class="c-st">Seat / Meal</th><!--ETS_begin//--><th scope="col" class="c-es">Status</th><!--ETS_end//--></tr>
<!--detail_begin//-->
<tr class="cp">
<td class="c-no">@TCNum</td>
<td class="c-dt"><b>@TRIPDATE_E</b><div class="sub">@W_E</div></td>
<td class="c-fl"><b class="mono">@TCAirV@TCFltNum</b><div class="sub">@TCAIRLINE_E</div><div class="sub">@OPAirV_E</div><div class="sub" data-label="Ref.">@AIRPNR</div><div class="sub">@ACTYPE_E</div><div class="sub" data-label="Flying">@FLYTIME_E</div><!--ARI_begin//--><div class="sub" data-label="Remark">@ARI</div><!--ARI_end//--></td>
<td class="c-pt"><b>@TCTime</b> <b class="code">@TCStC</b><div class="sub">@OCN_E</div><div class="sub" data-label="Terminal">@AIRST</div></td>
<td class="c-pt"><b>@DCTime</b> <b class="code">@TCEdC</b><div class="sub">@DCN_E</div><div class="sub" data-label="Terminal">@AIRDT</div><div class="sub amber" data-label="Arrives">@TRIPARR_E</div></td>
<td class="c-cl">@TCClass_E<!--CLS_begin//--> <b>@TCCLS</b><!--CLS_end//--><div class="sub mono">@TCFBC</div><div class="sub">@TSStatus_E</div></td>
<td class="c-bg"><b>@TCAlwn</b><div class="sub" data-label="NVB">@TCNOTBEFORE_E</div><div class="sub" data-label="NVA">@TCNOTAFTER_E</div></td>
<td class="c-st"><b>@TCSeatCode</b><div class="sub">@TCSeatStatus_E</div><!--Meal_begin//--><div class="sub">@TCMealName_E</div><!--MealStatus_begin//--><div class="sub">@TCMealStatus_E</div><!--MealStatus_end//--><!--Meal_end//--></td>
<!--ETS_begin//--><td class="c-es">@TCStatus</td><!--ETS_end//-->
</tr>
<!--detail_end//-->
<tr class="note"><td colspan="9">Baggage: PC = pieces, K = kilograms. NVB / NVA: not valid before / after this date.<!--ETS_begin//--> Status: O = open for use, A = airport control, C = checked in, L = lifted, F = flown, E = exchanged, R = refunded, V = void.<!--ETS_end//--></td></tr>
</table>
<table class="wf-fare" role="presentation"><tr>
<td class="fl">
<table class="wf-amt">
<tr class="h"><th colspan="2" scope="colgroup">FARE</th></tr>
<!--FARE_begin//--><tr><th scope="row" class="k">Fare</th><td class="a"><!--ITFare_begin//--><span>@TBFC</span> @TBF<!--ITFare_end//--></td></tr>
<tr><th scope="row" class="k">Equivalent fare paid</th><td class="a"><!--ITFare_begin//--><span>@EQVC</span> @EQV<!--ITFare_end//--></td></tr><!--FARE_end//-->
<!--TaxData_begin//--><tr><th scope="row" class="k">Taxes, fees and charges</th><td class="a">@TaxDataL3</td></tr><!--TaxData_end//-->
<!--TTAC_begin//--><tr class="tot"><th scope="row" class="k">Total</th><td class="a"><!--ITFare_begin//--><span>@TTAC</span> @TTA<!--ITFare_end//--></td></tr><!--TTAC_end//-->
<!--TTA_begin//--><tr><th scope="row" class="k">Service fee</th><td class="a">@ServiceFee</td></tr><!--TTA_end//-->
<!--FOP_begin//--><tr><th scope="row" class="k">Form of payment</th><td class="a"><div><span>@FOPC1</span> <!--ITFare_begin//-->@FOP1<!--ITFare_end//--></div><div><span>@FOPC2</span> <!--ITFare_begin//-->@FOP2<!--ITFare_end//--></div><div><span>@FOPC3</span> <!--ITFare_begin//-->@FOP3<!--ITFare_end//--></div></td></tr><!--FOP_end//-->
</table>
</td>
<td class="fr">
<table class="wf-cond" role="presentation">
<tr class="h"><td>CONDITIONS</td></tr>
<!--ENDO_begin//--><tr><td><!--ifset_begin//--><span class="lb">Endorsements / restrictions</span><div><!--value//-->@ENDO1<!--/value//--></div><div><!--value//-->@ENDO2<!--/value//--></div><div><!--value//-->@ENDO3<!--/value//--></div><!--ifset_end//--></td></tr><!--ENDO_end//-->
<!--FC_begin//--><tr><td><!--ifset_begin//--><span class="lb">Fare calculation</span><div class="mono fc"><!--value//-->@TBFCAL<!--/value//--></div><!--ifset_end//--></td></tr><!--FC_end//-->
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
