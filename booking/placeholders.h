#pragma once

// Placeholders as the band builders, composition and delivery use them: the list and its
// indexes, its substitution into a text, and the forms of the values it carries.

#include "bandscan.h"
#include "placeholderlist.h"
#include "placeholdersubstitution.h"
#include "valueformats.h"
