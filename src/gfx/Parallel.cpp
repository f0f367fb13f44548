#include "gfx/Parallel.h"

namespace gfx {

void setWorkerCount(int count)
{
    omp_set_num_threads(count > 0 ? count : omp_get_num_procs());
}

int workerCount()
{
    return omp_get_max_threads();
}

} // namespace gfx
