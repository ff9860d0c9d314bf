1-- values and properties by name and position
local v, p = self.values, self.properties
for i = 0, #v + 1 do v[i] = v[i] end
for i, k in ipairs(p.keys) do p[k] = p[i] end
v.x = 0.5 v.n = 3 v.s = "text" v.c = 1 v.nosuch = 2 v[1] = true
self.name = "renamed" self.frame = Rectangle(1, 2, 3, 4) self.color = Colors.red
local c = self.color c.r = 2 c.a = -1
self.frame.w = 1e30
print(self.values.keys, #self.properties, self[1], self[0], self.nosuch)
function update() self.values.x = (self.values.x + 0.1) % 1 end
function onValueChanged(k, s) self.values[k] = self.values[k] end
