// The user-abort poll of long loops. The application's event fetch marks
// every event it takes; the poll reads the keyboard at most once every 60
// ticks, so loops may call it on every element. Once Escape has been seen the
// poll keeps answering true until the next event fetch.
#pragma once

// Called by the application's event fetch for every event it takes.
void NoteEventFetched();
// True when the user has asked to stop the running operation.
bool UserAbortRequested();

// The frame window's tracking of minimise and restore, run by every poll
// that reads the keyboard. Replaceable; does nothing until the shell sets it.
using IdleWindowStateProc = void (*)();
IdleWindowStateProc SetAbortPollIdleProc(IdleWindowStateProc proc);
