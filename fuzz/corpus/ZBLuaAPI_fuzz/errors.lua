0-- invalid access raises in ERROR mode
function init() local x = self.values.nosuch end
function update() self.nosuch = 1 end
function onPointer(t) for i = 1, #t do print(t[i].ID, t[i].x, t[i].state) end return self.pointers end
function onReceiveMIDI(m) return m[1] == 144 end
function onReceiveNotify(k, v) local l = self.messages.midi end
ControlType.BOX = 1
