#pragma once
// The database password must not reach a core dump. The tool wipes its own copies once the
// login is made, but the PostgreSQL and MariaDB drivers keep copies of their own, out of its
// reach, for as long as the connection lives. So from the start of the run the process is
// kept out of core dumps: it is not dumpable (PR_SET_DUMPABLE 0), which also denies the
// user's own debuggers and tracers and makes /proc/PID readable by root only, and its core
// file size limit is 0, for a kernel that dumps processes that are not dumpable
// (fs.suid_dumpable 2). QUARNELSTROBEX_CORE_DUMP=1 leaves both as they were, for a person who
// debugs a crash of a driver, at the price of the password in the core file.

// Keeps the process out of core dumps unless QUARNELSTROBEX_CORE_DUMP is "1".
void KeepOutOfCoreDumps();
