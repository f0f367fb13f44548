/*
 * Hands out one process-wide set of id counters, built on first use.
 */
#include "model/CTObject.h"

IdCounters& GetIdCounters()
{
    static IdCounters counters;
    return counters;
}
