#pragma once
// The purchase return editor's state: the return draft on the purchase side.
#include "domain/return_draft.h"

using PurchaseReturnDraft = ReturnDraft<PurchaseReturnSide>;
