local co = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
print(co(1), co(5))
function onReceiveMIDI(m, flags) return m[1] == 144 and flags[1] end
