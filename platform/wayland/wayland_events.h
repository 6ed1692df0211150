#pragma once

// The compositor's events as the portable half's messages and reports.
bool WaylandProcessEvents();
void WaylandWaitForEvents(int timeoutMs, int signalFd);
