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

velomar.prefs.limits = Pref.string("Limits", "", "PX,PY,PZ,RX,RY,RZ as the game set them (mm, deg): shows the game's own axes")
velomar.prefs.ports = Pref.string("UDP ports", "11000", "Comma-separated UDP ports the controller listens on")

local expert_malformed = ProtoExpert.new("velomar.malformed", "Malformed command", expert.group.MALFORMED, expert.severity.ERROR)
velomar.experts = { expert_malformed }

local function parse_limits(text)
    local values = {}
    for item in string.gmatch(text or "", "[^,]+") do
        local value = tonumber(item)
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

-- One field: its value, or the reason it is malformed.
local function check_field(bytes, offset, letter)
    local name = "field " .. letter
    local first = bytes:get_index(offset)
    if first ~= string.byte(letter) then
        return nil, name .. ": expected the letter '" .. letter .. "', found " .. shown(first)
    end
    local sign = bytes:get_index(offset + 1)
    if sign ~= string.byte("-") and sign ~= string.byte("0") then
        return nil, name .. ": the sign must be '-' or '0', found " .. shown(sign)
    end
    local magnitude = 0
    for index = 2, 5 do
        local digit = bytes:get_index(offset + index)
        if digit < string.byte("0") or digit > string.byte("9") then
            return nil, name .. ": expected a digit, found " .. shown(digit)
        end
        magnitude = magnitude * 10 + (digit - string.byte("0"))
    end
    if magnitude > full_scale then
        return nil, name .. ": " .. magnitude .. " is beyond full scale " .. full_scale
    end
    if sign == string.byte("-") and magnitude == 0 then
        return nil, name .. ": negative zero \"-0000\" (zero is written \"00000\")"
    end
    return sign == string.byte("-") and -magnitude or magnitude, nil
end

local function malformed(tree, pinfo, range, reason)
    tree:add(f_kind, "malformed")
    tree:add(f_reason, reason):add_proto_expert_info(expert_malformed, reason)
    pinfo.cols.info = "malformed: " .. reason
end

function velomar.dissector(buffer, pinfo, root)
    pinfo.cols.protocol = "VELOMAR"
    local length = buffer:len()
    local tree = root:add(velomar, buffer())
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
        local value, reason = check_field(bytes, (index - 1) * 6, letter)
        if reason then
            malformed(tree, pinfo, buffer(), reason)
            return length
        end
        values[letter] = value
    end
    tree:add(f_kind, "motion")
    local limits = parse_limits(velomar.prefs.limits)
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
    registered = {}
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
