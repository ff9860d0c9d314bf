-- vectors, colours and rectangles
local a, b = Vec2(1, 2), Vec2(0, 0)
print(a + b, a - 1, 2 * a, a / b, 1 / a, a == b, a:length(), b:normalize(), a.s, a.t)
local v4 = Vec4(1, 2, 3, 4) v4.q = 0 v4.a = 9
local c = Color(0.5, 1) + Colors.white * 2 - 0.25
print(c, c:toHexString(), Color.fromHexString("#12345678"), Color.fromHexString("zz"))
local r = Rectangle(10, 20) print(r, r:contains(10, 20), r:contains(0/0, 1))
print(math.clamp(5, 0, 1), math.clamp(0/0, 0, 1), getMillis())
print(Vec3(1, 2), Color("x"))
