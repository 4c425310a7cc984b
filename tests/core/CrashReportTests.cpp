#include "support/CrashReportProbe.h"
