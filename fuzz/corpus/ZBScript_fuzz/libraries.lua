local t = {}
for i = 1, 100 do t[#t + 1] = bit32.band(i, 7) .. utf8.char(i + 200) end
print(table.concat(t, ","), string.format("%5.2f", 1/3))
