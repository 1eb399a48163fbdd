-- wrk: each request asks for a random board of the list given after "--"
-- ("ID KEY" lines); a second argument "close" asks for a new connection
-- each time.
local boards = {}
local close = false

function init(args)
  for line in io.lines(args[1]) do
    local id, key = line:match("(%S+) (%S+)")
    if id then boards[#boards + 1] = { id, key } end
  end
  close = args[2] == "close"
  math.randomseed(os.time() + math.floor(os.clock() * 1e6))
end

function request()
  local b = boards[math.random(#boards)]
  local headers = { ["X-Key"] = b[2] }
  if close then headers["Connection"] = "close" end
  return wrk.format("GET", "/vik/board/" .. b[1], headers)
end
