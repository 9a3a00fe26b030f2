-- Loads the test session and carries out the given steps in order, writing what it
-- did and saw to RESULTS_FILE, one tab-separated line per fact, flushed at once so
-- that a frozen or crashed Ardour still leaves the steps it finished.
-- Usage: ardour7-lua session_steps.lua SESSION_DIR SNAPSHOT RESULTS_FILE STEP...
--   set=N=VALUE         set the plug-in's input parameter N (0 the first, in the plug-in's order)
--   program=NAME        choose the factory program NAME
--   values              report every input parameter of the plug-in: N, name, value
--   unplug-sidechain    disconnect the insert's sidechain input
--   cycle               let the engine run a few process cycles
--   save                save the session
--   export=DIR/NAME     export the session range to DIR/NAME.wav
local session_dir, snapshot, results_path = arg[1], arg[2], arg[3]

-- tests/daw/export/hollowtap-test-wav24.preset: 24-bit WAV at the session rate, no dither.
local EXPORT_PRESET = "3d0a51c4-8d7e-4c43-a1b6-6f0e2c9b7a24"

local results = assert(io.open(results_path, "w"))
local function report(...)
    local fields = {}
    for i, v in ipairs({ ... }) do
        fields[i] = tostring(v)
    end
    results:write(table.concat(fields, "\t"), "\n")
    results:flush()
end

assert(load_session(session_dir, snapshot), "cannot load the session")
local insert = Session:route_by_name("bass"):nth_plugin(0)
assert(not insert:isnil(), "the bass track has no plug-in")
local plugin = insert:to_insert():plugin(0)

-- Ardour numbers parameters its own way in each format (VST3 puts DPF's hidden ones
-- first); the plug-in's input parameters, in its own order, are the same in all.
local function input_parameters()
    local found = {}
    for n = 0, plugin:parameter_count() - 1 do
        local id, refs = plugin:nth_parameter(n, false)
        if refs[2] and plugin:parameter_is_input(id) then
            found[#found + 1] = { n = n, name = plugin:parameter_label(id) }
        end
    end
    return found
end

local function run_process_cycles()
    local start = AudioEngine:processed_samples()
    while AudioEngine:processed_samples() < start + 4096 do
        sleep(0.01)
    end
end

local steps = {}

function steps.set(assignment)
    local position, value = assignment:match("^(%d+)=(.*)$")
    local parameter = input_parameters()[tonumber(position) + 1]
    assert(parameter, "the plug-in has no input parameter " .. position)
    assert(ARDOUR.LuaAPI.set_processor_param(insert, parameter.n, tonumber(value)), "Ardour refused " .. assignment)
    report("set", position, parameter.name, value)
end

function steps.program(name)
    local preset = plugin:preset_by_label(name)
    assert(preset, "Ardour lists no program named " .. name)
    report("choosing", name)
    report("chosen", name, plugin:load_preset(preset))
end

function steps.values()
    for position, p in ipairs(input_parameters()) do
        local value = ARDOUR.LuaAPI.get_processor_param(insert, p.n, false)
        report("value", position - 1, p.name, string.format("%.9g", value))
    end
end

steps["unplug-sidechain"] = function()
    insert:to_insert():sidechain_input():disconnect_all(nil)
    report("unplugged")
end

function steps.cycle()
    run_process_cycles()
    report("cycled")
end

function steps.save()
    assert(Session:save_state("", false, false, false, false, false) == 0, "cannot save the session")
    report("saved")
end

function steps.export(path)
    local folder, name = path:match("^(.*)/([^/]+)$")
    local export = Session:simple_export()
    assert(export:set_preset(EXPORT_PRESET), "Ardour did not find the test's export preset")
    export:set_folder(folder)
    export:set_name(name)
    -- Kept for the record: the export's alignment depends on it.
    report("latency", Session:worst_output_latency(), Session:worst_latency_preroll())
    assert(export:run_export(), "the export failed")
    report("exported", path .. ".wav")
end

for i = 4, #arg do
    local step, argument = arg[i]:match("^([^=]+)=?(.*)$")
    assert(steps[step], "unknown step " .. arg[i])
    steps[step](argument)
end
report("done")
close_session()
quit()
