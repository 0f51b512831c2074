// The modal "Product information" dialog: the product picture, a line warning that the show contains
// flashing lights, a check box "Reduce flashing" (the gentle presentation) and a default "OK" button.
#pragma once

// Shows the dialog with the check box as `reduce_flashing` says, and returns when the user dismisses it
// (OK, Enter, Space on the button, or closing it) with the check box's state. The box changes with a
// click on it or its label, Space while it has the focus (Tab moves the focus), or R.
// Call on the window thread, after init_graphics (the labels use the system font).
bool show_about_dialog(bool reduce_flashing);
