// Constants the path library shares with its users.
#pragma once

// Within this distance two points count as one: outline bending treats them as one corner and
// consecutive segments of a subpath whose ends lie this close count as joined.
inline constexpr float kPointEqualTolerance = 0.5f;
