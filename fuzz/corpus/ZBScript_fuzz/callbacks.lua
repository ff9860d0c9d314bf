function init() print("hi", 1, nil) end
function update() return true end
function onValueChanged(k, s) return k == "x" end
