x = ("ab"):rep(10):gsub("(a)(b)", "%2%1")
function onPointer(list) return #list end
error({})
