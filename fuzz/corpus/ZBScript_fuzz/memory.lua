local s = string.rep("x", 1e7)
local t = {} for i = 1, 1e6 do t[i] = {i} end
