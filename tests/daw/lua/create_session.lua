-- Builds the test session: a 48 kHz session with a stereo "bass" track carrying the
-- plug-in and a stereo "kick" track that reaches the plug-in only through a pre-fader
-- send into the insert's sidechain, as a producer routes it in the mixer.
-- Usage: ardour7-lua create_session.lua SESSION_DIR SNAPSHOT LV2|VST3 RESULTS_FILE
local session_dir, snapshot, plugin_type, results_path = arg[1], arg[2], arg[3], arg[4]

local results = assert(io.open(results_path, "w"))
local function report(...)
    results:write(table.concat({ ... }, "\t"), "\n")
    results:flush()
end

assert(create_session(session_dir, snapshot, 48000), "cannot create the session")

local function new_stereo_track(name)
    -- No input connections: nothing but the track's own regions reaches the plug-in.
    return Session:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
        ARDOUR.TrackMode.Normal, false, false):front()
end

-- Ardour makes some connections in a thread of its own: wait for them to settle.
local function wait_until(connected, what)
    for _ = 1, 1000 do
        if connected() then
            return
        end
        sleep(0.01)
    end
    error(what .. " never happened")
end

local master = Session:master_out():output()
wait_until(function() return master:audio(0):connected() and master:audio(1):connected() end,
    "connecting the master bus to the sound card")
-- The export taps the master bus, so no sound card is needed behind it. Behind one,
-- every route takes the dummy sound card's output latency, 256 or 272 samples from one
-- run to the next, and now and then Ardour 7.3 aligns an export 16 samples off.
master:disconnect_all(nil)

local bass = new_stereo_track("bass")
local kick = new_stereo_track("kick")
wait_until(function()
    local output = bass:output()
    return output:audio(0):connected_to("Master/audio_in 1") and output:audio(1):connected_to("Master/audio_in 2")
end, "connecting the bass track to the master bus")
-- Fader down: the kick is heard only through its pre-fader send, so the master bus,
-- and with it the export, carries the bass alone.
kick:gain_control():set_value(0, PBD.GroupControlDisposition.NoGroup)

local insert = ARDOUR.LuaAPI.new_plugin(Session, "Tavelin Hollowtap", ARDOUR.PluginType[plugin_type], "")
assert(not insert:isnil(), "Ardour does not offer Tavelin Hollowtap as " .. plugin_type)
assert(bass:add_processor_by_index(insert, 0, nil, true) == 0, "cannot insert the plug-in on the bass track")
assert(bass:add_sidechain(insert), "cannot add a sidechain input to the insert")

-- A send placed before the kick's fader, wired to the sidechain input, as Ardour's
-- pin dialog makes one.
local send = ARDOUR.LuaAPI.new_send(Session, kick, kick:amp())
assert(not send:isnil(), "cannot add a send to the kick track")
local send_ports = send:to_send():output()
local sidechain = insert:to_insert():sidechain_input()
assert(sidechain:n_ports():n_audio() == 2, "the sidechain input is not stereo")
for i = 0, 1 do
    assert(sidechain:connect(sidechain:audio(i), send_ports:audio(i):name(), nil) == 0,
        "cannot connect the send to the sidechain")
end

local pinsert = insert:to_insert()
report("inputs", pinsert:natural_input_streams():n_audio())
report("outputs", pinsert:natural_output_streams():n_audio())

Session:save_state("", false, false, false, false, false)
report("done")
close_session()
quit()
