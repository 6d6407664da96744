// The kit's exit handler: it runs first at every end of the program and
// hands the node back to the BBS in order.
#pragma once

void KitExitHandler();
