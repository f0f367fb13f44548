/*
 * Holds the single pair of id counters, built thread-safely on first use.
 */
#include "model/elements/CTObject.h"

IdCounters& GetIdCounters()
{
    static IdCounters counters;
    return counters;
}
