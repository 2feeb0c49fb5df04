/*
 * Creates the program's one notifier on first use and shares it.
 */
#include "calc/product_events.h"

namespace velaris::calc {

ProductEvents& ProductEvents::instance()
{
    static ProductEvents events;
    return events;
}

} // namespace velaris::calc
