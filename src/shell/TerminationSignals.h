#pragma once

// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C, a closed terminal or the end of the desktop
// session) end the programs at a point of their own choosing: the handler only notes the signal,
// and the program finishes or rolls back what it is doing, saves and detaches the database.
namespace TerminationSignals {

// Installs the handlers. The embedded database engine installs handlers of its own when it
// attaches a database, so this is called again after every attach.
void install();
// Puts the handlers back after the engine attached a database, if install() was called before.
void afterAttach();
// For a program that starts no other programs (thulctl): holds the three signals back in every
// thread from here on, before any thread exists, so that no handler of the engine can take them;
// received() collects them. Call first thing in main().
void holdBack();
// The signal received, 0 while none.
int received();
// Becomes readable when a signal arrives, for a socket notifier of the event loop; -1 before
// install().
int notifyDescriptor();
// Empties the descriptor after a wake-up.
void drain();

}
