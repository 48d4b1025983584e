#pragma once

// The editor's editable fixture document: Fe::Fixture with its modes, cells,
// attributes and wheels, and the integrity check over them.

#include "source/FeAttribute.h"
#include "source/FeAttributeEntryArray.h"
#include "source/FeAttributeValuesList.h"
#include "source/FeCell.h"
#include "source/FeDataItem.h"
#include "source/FeFixture.h"
#include "source/FeMode.h"
#include "source/FeReportText.h"
