#pragma once
// The one way a test waits: until a condition holds or a deadline passes.
#include <functional>

// Runs the event loop until `done` holds; false once `timeoutMs` have passed
// without it. The condition is looked at after every round of events and at
// least every few milliseconds, so it may also watch things outside the
// event loop (files, child processes). Without a Qt application (tests of
// plain code) it sleeps between looks.
// A test expecting that something does NOT happen within a time writes
// EXPECT_FALSE(WaitUntil(<it happened>, <time>)).
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
