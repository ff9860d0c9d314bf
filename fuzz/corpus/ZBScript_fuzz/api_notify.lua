-- notify with values of every kind
local t = {1, "two", {3, {4}}, f = print, c = Color(1), r = Rectangle(1, 2), v = Vec4(1), me = self}
t.self = t t[t] = t
local label = root.children.group.children.label
label:notify() label:notify("k") label:notify("k", nil) label:notify("t", t)
label:notify("m", self.messages.MIDI[1]) label:notify("p", self.values)
self:notify("self", 1)
function onReceiveNotify(k, v) received = v end
local deep = {} local d = deep for i = 1, 300 do d.n = {} d = d.n end
label:notify("deep", deep)
