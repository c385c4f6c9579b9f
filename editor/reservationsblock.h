#pragma once

#include "itinerarycheck/reservations.h"

#include <QString>

namespace trov {

class Da;
class ItinerarySession;

// The names and zones the reservations of the workspace's booking take from the reference
// databases, in the itinerary's language (the other language where a name is missing).
ReservationContext ItineraryReservationContext(ItinerarySession& workspace);

// The composed booking's reservations for the traveller's apps as one script element
// (ReservationsScript), from the tables and the tree, not from the edited text; empty
// when no passenger or segment was composed.
QString ItineraryReservationsScript(ItinerarySession& workspace);

} // namespace trov
