#pragma once
// The login step: the four values of the converted settings file go into the parameter
// list and the alias name of the connection, before anything connects.

struct RunState;

// 0 on success; 99 when the converted settings file is missing; 5 when a value is empty.
int SetDbUsr(RunState& state);
