-- Wireshark dissector for the motion platform's commands: a 36-byte motion command (six
-- fields x, y, z, u, v, w of a letter, a sign '-' or '0' and four digits, at most 1024) or a
-- brake command "stop" / "run". Malformed datagrams are flagged with the monitor's reasons.
-- Install: copy to ~/.local/lib/wireshark/plugins/ (or pass -X lua_script:velomar.lua).

local velomar = Proto("velomar", "Velomar six-axis motion platform")

local full_scale = 1024
local motion_command_bytes = 36
local letters = { "x", "y", "z", "u", "v", "w" }
-- The game input each wire field carries, and which of the six limits scales it.
local inputs = {
    x = { name = "move.Y", limit = 2, unit = "mm" },
    y = { name = "move.X", limit = 1, unit = "mm" },
    z = { name = "move.Z", limit = 3, unit = "mm" },
    u = { name = "rotate.Y", limit = 5, unit = "deg" },
    v = { name = "rotate.X", limit = 4, unit = "deg" },
    w = { name = "rotate.Z", limit = 6, unit = "deg" },
}

local f_kind = ProtoField.string("velomar.kind", "Kind")
local f_brake = ProtoField.bool("velomar.brake_light", "Brake light on")
local f_reason = ProtoField.string("velomar.reason", "Malformed")
local f_raw = {}
local f_game = {}
for _, letter in ipairs(letters) do
    f_raw[letter] = ProtoField.int32("velomar." .. letter, "Field " .. letter)
    local game = inputs[letter].name
    f_game[letter] = ProtoField.double("velomar." .. game:gsub("%.", "_"):lower(), game .. " (" .. inputs[letter].unit .. ")")
end
velomar.fields = { f_kind, f_brake, f_reason }
for _, letter in ipairs(letters) do
    table.insert(velomar.fields, f_raw[letter])
    table.insert(velomar.fields, f_game[letter])
end

-- The plug-in's default port is always decoded; these are more.
local default_port = 11000
velomar.prefs.limits = Pref.string("Limits", "", "PX,PY,PZ,RX,RY,RZ as the game set them (mm, deg): shows the game's own axes")
velomar.prefs.ports = Pref.string("More UDP ports", "", "Comma-separated UDP ports the controller listens on, beside 11000")

local f_truncated = ProtoField.string("velomar.truncated", "Truncated capture")
local f_quoted = ProtoField.bool("velomar.quoted", "Quoted in an ICMP error")
table.insert(velomar.fields, f_truncated)
table.insert(velomar.fields, f_quoted)

local expert_malformed = ProtoExpert.new("velomar.malformed", "Malformed command", expert.group.MALFORMED, expert.severity.ERROR)
local expert_truncated = ProtoExpert.new("velomar.truncated", "Capture cut short", expert.group.UNDECODED, expert.severity.WARN)
local expert_limits = ProtoExpert.new("velomar.limits_unused", "Limits preference not used", expert.group.UNDECODED, expert.severity.WARN)
velomar.experts = { expert_malformed, expert_truncated, expert_limits }

-- A number as the monitor reads one: decimal, an optional sign, spaces around; no hex, no
-- infinity, nothing empty.
local function parse_number(item)
    local text = item:match("^ *(.-) *$")
    if text:sub(1, 1) == "+" then
        text = text:sub(2)
    end
    local body = text:sub(1, 1) == "-" and text:sub(2) or text
    local mantissa = body:match("^(.-)[eE][-+]?%d+$") or body
    if not (mantissa:match("^%d+%.?%d*$") or mantissa:match("^%.%d+$")) then
        return nil
    end
    local value = tonumber(text)
    if value == nil or value ~= value or value == math.huge or value == -math.huge then
        return nil
    end
    return value
end

-- Exactly six numbers separated by commas, as the monitor's --limits takes them.
local function parse_limits(text)
    if text == nil or text == "" then
        return nil
    end
    local values = {}
    for item in (text .. ","):gmatch("([^,]*),") do
        local value = parse_number(item)
        if value == nil then
            return nil
        end
        table.insert(values, math.abs(value))
    end
    return #values == 6 and values or nil
end

-- A byte as the monitor shows it: 'c' when printable, else byte 0xNN.
local function shown(byte)
    if byte >= 0x20 and byte < 0x7F then
        return "'" .. string.char(byte) .. "'"
    end
    return string.format("byte 0x%02X", byte)
end

-- One field: its value, or the reason it is malformed and the offset and length of the
-- bytes it is about.
local function check_field(bytes, offset, letter)
    local name = "field " .. letter
    local first = bytes:get_index(offset)
    if first ~= string.byte(letter) then
        return nil, name .. ": expected the letter '" .. letter .. "', found " .. shown(first), offset, 1
    end
    local sign = bytes:get_index(offset + 1)
    if sign ~= string.byte("-") and sign ~= string.byte("0") then
        return nil, name .. ": the sign must be '-' or '0', found " .. shown(sign), offset + 1, 1
    end
    local magnitude = 0
    for index = 2, 5 do
        local digit = bytes:get_index(offset + index)
        if digit < string.byte("0") or digit > string.byte("9") then
            return nil, name .. ": expected a digit, found " .. shown(digit), offset + index, 1
        end
        magnitude = magnitude * 10 + (digit - string.byte("0"))
    end
    if magnitude > full_scale then
        return nil, name .. ": " .. magnitude .. " is beyond full scale " .. full_scale, offset + 1, 5
    end
    if sign == string.byte("-") and magnitude == 0 then
        return nil, name .. ": negative zero \"-0000\" (zero is written \"00000\")", offset + 1, 5
    end
    return sign == string.byte("-") and -magnitude or magnitude, nil
end

local function malformed(tree, pinfo, range, reason)
    tree:add(f_kind, "malformed")
    tree:add(f_reason, range, reason):add_proto_expert_info(expert_malformed, reason)
    pinfo.cols.info = "malformed: " .. reason
end

function velomar.dissector(buffer, pinfo, root)
    local length = buffer:reported_length_remaining()
    local tree = root:add(velomar, buffer())
    -- A command the controller's host sent back inside an ICMP error was not a command to it.
    if pinfo.in_error_pkt then
        tree:add(f_quoted, true)
        return buffer:len()
    end
    pinfo.cols.protocol = "VELOMAR"
    -- Cut by the capture's snap length: the datagram was longer than what was kept.
    if buffer:len() < length then
        local note = buffer:len() .. " of " .. length .. " bytes captured; not decoded"
        tree:add(f_kind, "truncated")
        tree:add(f_truncated, buffer(), note):add_proto_expert_info(expert_truncated, note)
        pinfo.cols.info = "truncated capture: " .. note
        return buffer:len()
    end
    local bytes = buffer:bytes()
    local text = length > 0 and buffer():string() or ""
    if text == "stop" or text == "run" then
        tree:add(f_kind, text)
        tree:add(f_brake, buffer(), text == "stop")
        pinfo.cols.info = text == "stop" and "brake light on" or "brake light off"
        return length
    end
    if length == 0 then
        malformed(tree, pinfo, buffer(), "empty datagram")
        return length
    end
    if length ~= motion_command_bytes then
        malformed(tree, pinfo, buffer(), length .. " bytes: a motion command has " .. motion_command_bytes
            .. ", a brake command is \"stop\" or \"run\"")
        return length
    end
    local values = {}
    for index, letter in ipairs(letters) do
        local value, reason, offset, count = check_field(bytes, (index - 1) * 6, letter)
        if reason then
            malformed(tree, pinfo, buffer(offset, count), reason)
            return length
        end
        values[letter] = value
    end
    tree:add(f_kind, "motion")
    local limits = parse_limits(velomar.prefs.limits)
    -- Set but unusable: said on every command it would have scaled, so that no one takes the
    -- missing game axes for a dissector that has none.
    if limits == nil and velomar.prefs.limits ~= "" then
        tree:add_proto_expert_info(expert_limits, "the Limits preference (velomar.limits) '" .. velomar.prefs.limits
            .. "' is not six numbers PX,PY,PZ,RX,RY,RZ (mm, deg), for example 100,100,50,10,10,20: the game's axes are not shown")
    end
    local info = {}
    for index, letter in ipairs(letters) do
        local range = buffer((index - 1) * 6, 6)
        tree:add(f_raw[letter], range, values[letter])
        table.insert(info, letter .. "=" .. values[letter])
        if limits then
            tree:add(f_game[letter], range, values[letter] * limits[inputs[letter].limit] / full_scale)
        end
    end
    pinfo.cols.info = "motion " .. table.concat(info, " ")
    return length
end

local registered = {}
local function register_ports()
    local udp = DissectorTable.get("udp.port")
    for _, port in ipairs(registered) do
        udp:remove(port, velomar)
    end
    udp:add(default_port, velomar)
    registered = { default_port }
    for item in string.gmatch(velomar.prefs.ports, "[^,%s]+") do
        local port = tonumber(item)
        if port and port >= 1 and port <= 65535 then
            udp:add(port, velomar)
            table.insert(registered, port)
        end
    end
end

function velomar.prefs_changed()
    register_ports()
end

register_ports()
