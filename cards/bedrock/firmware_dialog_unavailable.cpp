// Built without the dialog layer: the card has nothing to show.
#include "firmware_card.h"

int firmware_config(void) { return 0; }
