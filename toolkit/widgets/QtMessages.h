#pragma once

// Keeps the messages Qt logs that say nothing the user can act on from being printed; every
// other goes on to Qt's own handler. Installing it again changes nothing.
void FilterQtMessages();
