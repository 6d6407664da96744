// The carrier watch shared by the output path and the key wait.
#pragma once

// True while carrier is watched and the modem no longer reports it.
bool CarrierLost();
// Ends the program with error level 99, after the line "No carrier...,
// Exiting with error level 99." on the local screen, when carrier is lost.
void EndIfCarrierLost();
