// The free-memory figures on Windows: the memory the system has available
// (physical memory, or the commit charge left when that is less), the room
// left in the process's address space, and a job's limit on the process's
// memory when one is set.
#include <windows.h>

#include "platform/memory.h"
#include "platform/win32/win32_host.h"
// psapi.h needs windows.h before it
#include <psapi.h>

#include <algorithm>

namespace korviden {

namespace {

int64_t AsBytes(DWORDLONG bytes) {
  return static_cast<int64_t>(std::min<DWORDLONG>(bytes, INT64_MAX));
}

void AddJobLimit(MemoryFigures* figures) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                 nullptr) ||
      (job.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) == 0) {
    return;
  }
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(),
                            reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof counters)) {
    return;
  }
  figures->dataLimit = AsBytes(job.ProcessMemoryLimit);
  figures->dataUsed = AsBytes(counters.PrivateUsage);
}

}  // namespace

MemoryFigures Win32Host::MeasureMemory() {
  MemoryFigures figures;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) {
    figures.available = AsBytes(std::min(status.ullAvailPhys, status.ullAvailPageFile));
    figures.addressSpaceLimit = AsBytes(status.ullTotalVirtual);
    figures.addressSpaceUsed = AsBytes(status.ullTotalVirtual - status.ullAvailVirtual);
  }
  AddJobLimit(&figures);
  return figures;
}

}  // namespace korviden
