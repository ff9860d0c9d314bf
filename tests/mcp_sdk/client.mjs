// Drives Sondrell's MCP endpoint with the official TypeScript SDK client over Streamable HTTP.
// Usage: node client.mjs <endpoint address> [session]. Each check runs in turn; the script writes one
// JSON object to its output, {"checks": {name: {ok, ...what it saw}}}, and exits 1 when any check
// failed. Beside the protocol it reads the active document and sets its size to 400 by 300; with the
// session "fader" it instead makes a fader, sets its properties, reads it back, undoes both steps
// and reads a marker back from the opened log; with the session "badValues" it makes a fader and
// sends values and booleans that must each come back as a tool error.
// The test that starts it (tests/src/mcp/ZBMCPServerSDK_test.cpp) pumps the server's queue while it
// runs and reads the report.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { McpError } from '@modelcontextprotocol/sdk/types.js';
import { AjvJsonSchemaValidator } from '@modelcontextprotocol/sdk/validation/ajv';
import Ajv from 'ajv';

const address = process.argv[2];
const session = process.argv[3] ?? '';
if (!address) {
  console.error('usage: node client.mjs <endpoint address>');
  process.exit(2);
}

const checks = {};
// check(name, body): runs the body, which answers what it saw; a throw or a false "ok" fails it.
async function check(name, body) {
  try {
    const seen = await body();
    checks[name] = { ok: seen.ok !== false, ...seen };
  } catch (error) {
    checks[name] = { ok: false, error: String(error && error.stack ? error.stack : error) };
  }
}

const client = new Client({ name: 'sondrell-sdk-test', version: '1.0.0' });
const transport = new StreamableHTTPClientTransport(new URL(address));
// Faults the transport meets outside a call (its GET for an event stream among them) reach only
// this handler.
const transportErrors = [];
client.onerror = (error) => transportErrors.push(String(error));

await check('connect', async () => {
  await client.connect(transport);
  const server = client.getServerVersion();
  return { serverName: server?.name, serverVersion: server?.version, sessionId: transport.sessionId ?? null };
});

await check('ping', async () => {
  const result = await client.ping();
  return { result };
});

await check('listTools', async () => {
  const { tools } = await client.listTools();
  // Every input schema must compile in the SDK's own validator, and be a valid JSON schema that
  // Ajv's strict mode finds no fault in (unknown keywords, types that contradict); a list of
  // types is plain JSON schema and allowed.
  const sdkValidator = new AjvJsonSchemaValidator();
  const metaValidator = new Ajv({ strict: true, allowUnionTypes: true, validateSchema: true });
  const refused = [];
  for (const tool of tools) {
    try {
      sdkValidator.getValidator(tool.inputSchema);
      if (!metaValidator.validateSchema(tool.inputSchema))
        refused.push(`${tool.name}: ${metaValidator.errorsText(metaValidator.errors)}`);
      metaValidator.compile(tool.inputSchema);
    } catch (error) {
      refused.push(`${tool.name}: ${error.message}`);
    }
  }
  return {
    ok: refused.length === 0,
    count: tools.length,
    first: tools[0]?.name,
    last: tools[tools.length - 1]?.name,
    readOnly: tools.filter((tool) => tool.annotations?.readOnlyHint === true).map((tool) => tool.name),
    refused,
  };
});

await check('unknownTool', async () => {
  try {
    const result = await client.callTool({ name: 'nope', arguments: {} });
    return { ok: false, result };
  } catch (error) {
    if (!(error instanceof McpError))
      throw error;
    return { code: error.code, message: error.message };
  }
});

// A tool's answer: its error flag and its text read as JSON (the text itself when it is not JSON).
function answerOf(result) {
  const text = result.content?.[0]?.text ?? '';
  let value = text;
  try {
    value = JSON.parse(text);
  } catch {
    // An error text stays text.
  }
  return { ok: result.isError === false, isError: result.isError, value };
}

// callTool(name, args): the answer of one tool call.
const callTool = async (name, args) => answerOf(await client.callTool({ name, arguments: args }));

if (session === 'fader') {
  let id = '';
  await check('createFader', async () => {
    const seen = await callTool('create_control', { type: 'FADER', name: 'volume' });
    id = seen.value?.id ?? '';
    return seen;
  });
  await check('setProperties', async () =>
    callTool('set_control_properties', { id, properties: { name: 'level', color: '#ff0000' } }));
  await check('readBack', async () => callTool('get_control', { id }));
  await check('undoProperties', async () => callTool('undo', {}));
  await check('undoCreation', async () => callTool('undo', {}));
  await check('readGone', async () => {
    const seen = await callTool('get_control', { id });
    return { ...seen, ok: seen.isError === true };
  });
  await check('openLog', async () => callTool('set_log_view', { visible: true, tab: 'script' }));
  await check('marker', async () => callTool('insert_log_marker', {}));
  await check('readLog', async () => callTool('get_log', { lines: 5 }));
} else if (session === 'badValues') {
  let id = '';
  await check('createFader', async () => {
    const seen = await callTool('create_control', { type: 'FADER', name: 'volume' });
    id = seen.value?.id ?? '';
    return seen;
  });
  // refused(name, args): a call that must come back as a tool error.
  const refused = async (name, args) => {
    const seen = await callTool(name, args);
    return { ...seen, ok: seen.isError === true };
  };
  for (const [label, current] of [['abc', 'abc'], ['nan', 'nan'], ['inf', 'inf'], ['empty', ''], ['true', true]])
    await check(`current_${label}`, () => refused('set_control_value', { id, key: 'x', current }));
  for (const [label, locked] of [['maybe', 'maybe'], ['array', [1]], ['object', { a: 1 }], ['fraction', 2.5]])
    await check(`locked_${label}`, () => refused('set_control_value', { id, key: 'x', locked }));
  await check('visible_maybe', () => refused('set_log_view', { visible: 'maybe' }));
  // The texts of a boolean read as what they say.
  await check('visible_on', async () => callTool('set_log_view', { visible: 'on' }));
  await check('visible_no', async () => callTool('set_log_view', { visible: 'no' }));
} else {
  await check('getDocument', async () => callTool('get_document', { depth: 0 }));
  await check('setDocumentSize', async () => callTool('set_document_size', { width: 400, height: 300 }));
}

await check('close', async () => {
  await client.close();
  return { ok: transportErrors.length === 0, transportErrors };
});

process.stdout.write(JSON.stringify({ checks }) + '\n');
process.exit(Object.values(checks).every((seen) => seen.ok) ? 0 : 1);
