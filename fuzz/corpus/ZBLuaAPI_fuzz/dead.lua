1-- objects kept past their use and odd keys
kept = {self.values, self.properties, self.children, self.messages, self.messages.MIDI, self.messages.MIDI[1]}
for _, o in ipairs(kept) do print(o, #o) end
local ok = self.values[{}]
