// The modal "Product information" dialog: the product picture, a line warning that the show contains
// flashing lights, and a default "OK" button.
#pragma once

// Shows the dialog and returns when the user dismisses it: OK, Enter, Space or closing it.
// Call on the window thread, after init_graphics (the button's label uses the system font).
void show_about_dialog();
