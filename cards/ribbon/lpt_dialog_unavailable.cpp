// Built without the dialog layer: the card has nothing to show.
#include "printer_card.h"

int lpt_config(void) { return 0; }
