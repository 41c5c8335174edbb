-- Run by lua_driver.c: Lua's number handling, string library, tables, closures,
-- coroutines and errors, each result printed so that two builds can be compared.

local function show(label, ...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  print(label .. ": " .. table.concat(parts, " "))
end

-- Exact text of a float: the shortest round trip and its bits.
local function exact(x) return string.format("%.17g %a", x, x) end

print("== arithmetic")
show("float", 0.1 + 0.2, 1 / 3, 2 ^ 0.5, 1e308 * 10, -1e308 * 10, 3.0 * 1.5, 7 / 2, 2 ^ 53 + 1)
show("integer", 7 // 2, -7 // 2, 7 // -2, -7 // -2, 7 % 3, -7 % 3, 7 % -3, -7 % -3)
show("float floor", 7.5 // 2, -7.5 // 2, 7.5 % 2, -7.5 % 2, 5.3 % -2, -0.0 // 1, 1 // 0.0, -1 // 0.0)
show("mod inf", 5 % math.huge, -5 % math.huge, 5 % -math.huge, -5 % -math.huge)
show("wrap", math.maxinteger + 1 == math.mininteger, math.mininteger // -1, math.mininteger % -1)
show("bits", 0xF0 & 0x3C, 0xF0 | 0x0F, 0xF0 ~ 0xFF, ~0, 1 << 62, 1 << 63, 1 << 64, -1 >> 1, 3.0 << 2)
show("pow", 2 ^ 10, 2 ^ -1, (-8) ^ (1 / 3), 10 ^ 308, 10 ^ -310, 0.5 ^ 1074)
for _, x in ipairs({1.25, 0.1, 1e100, 123456789.125, 2 ^ 63, -2 ^ 63, 1e-300 * 1e-20}) do
  print("exact", exact(x), exact(x * x), exact(x / 7), exact(x - 1 / 3))
end

print("== conversions")
show("tostring", 1e15, 1e16, 123456789012345678, 2 ^ 63, -0.0, 1 / 0, -1 / 0, 0.1, 100.0, -1e-7)
show("math.type", math.type(1), math.type(1.0), math.type("1"), 3 | 0, 3.0 == 3, 2 ^ 53 == 2 ^ 53 + 1)
show("tonumber", tonumber("0x10"), tonumber("1e2"), tonumber("  12  "), tonumber("0x1p-2"), tonumber("1e"),
  tonumber("10", 2), tonumber("zz", 36), tonumber("7fffffffffffffff", 16), tonumber(".5"), tonumber("5."))
show("tonumber big", tonumber("9223372036854775807"), tonumber("9223372036854775808"),
  tonumber("-9223372036854775808"), tonumber("1" .. string.rep("0", 30)), tonumber("0x" .. string.rep("f", 20)))
show("strings", "10" + 1, "3" * "4", "0x10" + 0, "1e1" // 1, 10 .. 20, 1.5 .. "")
show("tointeger", math.tointeger(3.0), math.tointeger(3.5), math.tointeger("8"), math.tointeger(2 ^ 63),
  math.tointeger(-2 ^ 63), 3.7 // 1 | 0)
show("floor ceil", math.floor(3.7), math.floor(-3.7), math.ceil(3.2), math.ceil(-3.2), math.floor(2 ^ 70),
  math.type(math.floor(1e100)))
for _, s in ipairs({"3.14159", "1e-5", "123e45", "0x1.8p3", "-0x.1", "4.9e-324", "2.2250738585072011e-308",
                    "1.7976931348623157e308", "0.30000000000000004", "1e400"}) do
  print("read", s, exact(tonumber(s)))
end

print("== format")
local values = {0, 1, -1, 0.5, 1 / 3, 2 / 3, 1e-5, 123456.789, 1e21, 6.02214076e23, -1.5e-300, 2 ^ 52 + 0.5}
for _, v in ipairs(values) do
  print(string.format("%g|%f|%e|%.14g|%a|%.3f|%10.4e|%-12g|%+.0f|%#.3g", v, v, v, v, v, v, v, v, v, v))
end
print(string.format("%d %5d %-5d| %x %X %#x %o %c%c %s %10.3s| %%", 42, -42, 7, 255, 3054, 255, 8, 76, 117, "lua", "abcdef"))
print(string.format("%d %x", math.maxinteger, math.mininteger), string.format("%5.2s|", "xyz"))
print(string.format("%q", "a\nb\0c\"d\\\r\1\127" .. string.char(200)))
print(string.format("%q %q %q %q %q", 1 / 3, 42, math.mininteger, 1 / 0, -1 / 0), string.format("%q", 0.5))
print(string.format("%.99f", 1 / 3):sub(1, 60), #string.format("%.99f", 1e308))
print(string.format("%i", 12), pcall(string.format, "%u", 13), pcall(string.format, "%10.123f", 1))

print("== math")
local inputs = {0, 0.5, 1, -1, 2, math.pi / 6, -math.pi / 3, 3, 10, -10.5, 100, 1e-8, 0.75, 1e6, 12345.678}
for _, x in ipairs(inputs) do
  print("f", x, exact(math.sin(x)), exact(math.cos(x)), exact(math.tan(x)), exact(math.atan(x)))
  print("  ", exact(math.exp(x)), exact(math.log(math.abs(x) + 1)), exact(math.sqrt(math.abs(x))),
    exact(math.log(math.abs(x) + 1, 10)), exact(math.log(math.abs(x) + 1, 2)))
  if x >= -1 and x <= 1 then print("  a", exact(math.asin(x)), exact(math.acos(x))) end
  print("  ", exact(math.atan(x, -2)), exact(math.fmod(x, 0.3)), exact(math.abs(x) ^ 1.5), exact(2 ^ x))
  local i, f = math.modf(x)
  print("  m", exact(i), exact(f), math.floor(x), math.ceil(x), math.abs(x))
end
show("pi", exact(math.pi), exact(math.huge), exact(-math.huge), math.maxinteger, math.mininteger)
show("fmod", math.fmod(7, 3), math.fmod(-7, 3), math.fmod(7, -3), math.fmod(-7.5, 2), exact(math.fmod(1e300, 3.7)),
  pcall(math.fmod, 1, 0), math.fmod(1, 0.0) ~= math.fmod(1, 0.0))
show("max min", math.max(3, 7.5, -1), math.min(3, 7.5, -1), math.max(2, 2.0), math.min(-0.0, 0))
show("ult", math.ult(1, 2), math.ult(-1, 2), math.ult(2, -1), math.abs(math.mininteger), math.abs(-0.0))
show("special", math.sqrt(-1) ~= math.sqrt(-1), math.log(0), math.exp(1000), math.exp(-1000), math.log(-1) ~= math.log(-1))
math.randomseed(42, 7)
show("random", math.random(1, 100), math.random(1, 100), math.random(10), exact(math.random()), math.random(0))

print("== strings")
local s = "The quick brown fox jumps over the lazy dog"
show("find", s:find("quick"), s:find("o", 20), s:find("%s(%a+)$"), s:find(".", 1, true), s:find("xyz"))
show("match", s:match("(%a+) fox"), s:match("^(%w+)"), ("key = value"):match("(%w+)%s*=%s*(%w+)"))
show("gsub", s:gsub("o", "0"), s:gsub("%w+", string.upper, 3), ("hello world"):gsub("(%w+)", "<%1>"),
  ("abc"):gsub("", "-"), ("x=1, y=2"):gsub("(%w+)=(%w+)", "%2=%1"), ("$name!"):gsub("%$(%w+)", {name = "lua"}))
local words = {}
for w in s:gmatch("%a+") do words[#words + 1] = w:lower() end
show("gmatch", #words, table.concat(words, ","))
show("rep", ("ab"):rep(3), ("ab"):rep(3, "-"), ("x"):rep(0), #("abc"):rep(1000))
show("byte char", s:byte(1, 5), string.char(72, 105), ("\255"):byte(), s:sub(-3), s:sub(5, 9), s:sub(0), s:len())
show("case", s:upper(), ("MiXeD"):lower(), ("abc"):reverse(), ("%d"):format(3))
local packed = string.pack("<i4 >i8 d z s1 B h", -2, 0x0102030405060708, 1.5, "zero", "len", 255, -300)
print("pack", #packed, (packed:gsub(".", function(c) return string.format("%02x", c:byte()) end)))
show("unpack", string.unpack("<i4 >i8 d z s1 B h", packed))
show("packsize", string.packsize("i4 i8 d"), string.packsize("!8 i1 i8"), pcall(string.pack, "i17", 1))
show("utf8", utf8.char(72, 228, 8364, 128512), utf8.len("häll€"), utf8.codepoint("€", 1), utf8.offset("häll€", 3))
for p, c in utf8.codes("aé€") do io_line = (io_line or "") .. p .. ":" .. c .. " " end
show("codes", io_line, utf8.charpattern, utf8.len("\xff"))

print("== tables")
local t = {}
for i = 1, 200 do t[i] = (i * 7919) % 1009 + i / 1000 end
table.sort(t)
show("sorted", t[1], t[2], t[100], t[200], #t)
table.sort(t, function(a, b) return a > b end)
show("reverse", t[1], t[200])
local names = {"pear", "apple", "fig", "banana", "kiwi", "cherry"}
table.sort(names)
show("names", table.concat(names, " "))
table.sort(names, function(a, b) if #a ~= #b then return #a < #b end return a < b end)
show("by length", table.concat(names, " "))
local q = {1, 2, 3}
table.insert(q, 4)
table.insert(q, 1, 0)
show("insert remove", table.concat(q, ","), table.remove(q), table.remove(q, 1), table.concat(q, ","))
show("move unpack", table.concat(table.move({1, 2, 3}, 1, 3, 2, {9, 9, 9, 9}), ","), table.unpack({1, 2, 3}, 2))
show("pack", table.pack(1, nil, 3).n, select("#", table.unpack({1, nil, 3}, 1, 3)), select(-1, "a", "b"))
local keys = {}
for k in pairs({alpha = 1, beta = 2, gamma = 3, [1] = 4, [2.5] = 5}) do keys[#keys + 1] = tostring(k) end
table.sort(keys)
show("keys", table.concat(keys, " "), #{1, 2, 3, nil}, next({}))
local mt = setmetatable({}, {__index = function(_, k) return k * 2 end, __call = function(_, a) return a + 1 end,
  __add = function(a, b) return "added" end, __tostring = function() return "object" end,
  __len = function() return 99 end, __lt = function() return true end, __concat = function() return "cat" end})
show("metatables", mt[21], mt(1), mt + 1, tostring(mt), #mt, mt < mt, mt .. "x", rawlen({1, 2}), rawequal(mt, mt))

print("== closures")
local function counter(start)
  local n = start
  return function(step) n = n + (step or 1) return n end
end
local c1, c2 = counter(10), counter(100)
c1() c1(5) c2(-1)
show("counters", c1(), c2())
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
show("fib", fib(20))
local function sum(...) local s = 0 for _, v in ipairs({...}) do s = s + v end return s, select("#", ...) end
show("varargs", sum(1, 2, 3.5), sum())
local acc = {}
for i = 1, 3 do acc[i] = function() return i * 10 end end
show("loop upvalues", acc[1](), acc[2](), acc[3]())
show("numeric for", (function() local s = 0 for i = 10, 1, -3 do s = s + i end return s end)(),
  (function() local s = 0 for x = 0, 1, 0.25 do s = s + x end return s end)())
goto skip
print("not printed")
::skip::

print("== coroutines")
local gen = coroutine.wrap(function(a)
  for i = 1, 3 do a = coroutine.yield(a * i) end
  return "end " .. a
end)
show("wrap", gen(2), gen(3), gen(4), gen(5))
local co = coroutine.create(function(x, y)
  local z = coroutine.yield(x + y)
  error({code = z})
end)
show("resume", coroutine.resume(co, 1, 2))
local ok, err = coroutine.resume(co, 42)
show("error in coroutine", ok, type(err), err.code, coroutine.status(co))
show("status", coroutine.isyieldable(), coroutine.running() ~= nil, coroutine.status(coroutine.create(print)))
local producer = coroutine.wrap(function() for i = 1, 5 do coroutine.yield(i * i) end end)
local squares = {}
for v in producer do squares[#squares + 1] = v end
show("generator", table.concat(squares, " "))
show("close", coroutine.close(coroutine.create(function() end)))

print("== errors")
show("pcall", pcall(error, "message"), pcall(error, {1}, 0), pcall(error))
show("error level", pcall(function() error("where", 1) end), pcall(function() error("no position", 0) end))
show("runtime", pcall(function() return 1 + {} end), pcall(function() return #nil end))
show("integer errors", pcall(function() return 1 // 0 end), pcall(function() return 1 % 0 end),
  pcall(function() return 1.5 | 0 end), pcall(function() return "a" < 1 end))
show("xpcall", xpcall(function() error("deep") end, function(m) return "handled: " .. m end))
local depth = 0
local endless = setmetatable({}, {__index = function(t, k) depth = depth + 1 return t[k] end})
local ok2, msg = pcall(function() return endless.x end)
show("C stack overflow", ok2, msg, depth)
show("nested", pcall(pcall, error, "x"), select("#", pcall(error)))
local t2 <close> = setmetatable({}, {__close = function() print("closed t2") end})
show("assert", pcall(assert, false, "assertion text"), pcall(assert, 1, 2), select(2, pcall(assert, nil)))
show("tostring errors", pcall(string.rep), pcall(("x").rep, "x", -1), pcall(setmetatable, 1, {}))
local big = {}
for i = 1, 2000 do big[i] = string.rep("x", i % 17) .. i end
show("garbage", #table.concat(big), collectgarbage("count") > 0, collectgarbage() == 0, collectgarbage("step"))
local loaded = load("return 1 + ...")
show("load", loaded(41), select(2, load("syntax error here")), select(2, load(function() return {} end)))
local dumped = string.dump(function(n) return n * 2 end)
show("string.dump", type(dumped), #dumped, load(dumped)(10), load(dumped, "d", "t"))
print("== io")
io.write("io.write ", 1.5, " ", 42, " ", 2 ^ 63, " ", -0.0, "\n")
io.stdout:write("stdout:write ", 1 / 3, "\n")
show("io.open", io.open("zavik-no-such-file.txt"))
show("io.open mode", pcall(io.open, "zavik-no-such-file.txt", "rw+"))
show("io.lines", pcall(io.lines, "zavik-no-such-file.txt"))
show("io.type", io.type(io.stdout), io.type(42), io.output() == io.stdout, io.stdout:setvbuf("no"))
show("io.write chain", io.write("") == io.stdout, pcall(io.write, {}))
print("end of script")
