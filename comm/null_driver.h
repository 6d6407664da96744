// The table's content before a real driver is installed: every operation
// only sets CommStatus to 8905.
#pragma once

void InstallNullDriver();
