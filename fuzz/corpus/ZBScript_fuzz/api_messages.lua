-- message objects
local m = self.messages
for i = 0, 5 do local l = m[i] if l then for j = 0, #l + 1 do local d = l[j] if d then
  print(d, d.enabled, d.send, d.connections) d.enabled = true
  if d.trigger then d:trigger() d:trigger() end
  if d.data then print(d:data()) end
  if d.connections then for k = 1, #d.connections do d.connections[k] = not d.connections[k] end end
end end end end
m.MIDI[1].noDuplicates = false m.MIDI[1]:trigger()
m.OSC[1].connections = m.MIDI[1].connections
print(m.midi, m.GAMEPAD[1].trigger)
