// Every dimension kind of the tool list: the leader arrow (kind 5), the
// chained and baseline dimensions (20, 54), the radius and diameter
// dimensions (21, 23), the angular dimension (22) and the arrow with text
// (55).
#pragma once

#include "dimensions/angular_dim.h"
#include "dimensions/arrow_text_tool.h"
#include "dimensions/chain_dim.h"
#include "dimensions/leader_arrow.h"
#include "dimensions/radial_dim.h"
