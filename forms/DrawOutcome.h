#pragma once

#include "DrawModel.h"

// Tells the operator what a draw command came to, in the boxes the stage has always shown, and
// carries out the answer. The stage and the console answer alike.
void AnswerDrawOutcome(TDrawModel& draw, TDrawOutcome outcome);

// The keys that press space for the draw: space, and with a clicker (ClickerKeys in Config.ini) its
// PageDown and right arrow. Every one of them goes through the same press guard and minimum roll.
bool IsSpaceKey(int key);

// Before the program ends, by any way: while names on the stage are not stored (a stop press the
// disk refused), or names typed or pasted into 导入名单 are not imported, asks whether to end
// anyway and names what would be lost; No is the default. True when the program may end.
bool MayEndProgram(const TDrawModel& draw);
// Whether ending now would lose work that MayEndProgram asks about.
bool EndingLosesWork(const TDrawModel& draw);
