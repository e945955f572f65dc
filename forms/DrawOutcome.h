#pragma once

#include "DrawModel.h"

// Tells the operator what a draw command came to, in the boxes the stage has always shown, and
// carries out the answer. The stage and the console answer alike.
void AnswerDrawOutcome(TDrawModel& draw, TDrawOutcome outcome);
